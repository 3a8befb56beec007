#pragma once

#include "drivers/protocol/KvMessage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Vexlink-2 framing on the wire (docs/protocol.md). Pure functions, no I/O.
namespace Vexlink2 {

inline constexpr std::size_t FrameSize = 11;
using Frame = std::array<std::uint8_t, FrameSize>;

Frame EncodeRequest(const KvMessage &message);
Frame EncodeReply(const KvMessage &message);

enum class FrameKind { Request, Reply };

struct DecodedFrame {
    FrameKind Kind;
    KvMessage Message;
};

// Turns a byte stream into frames: skips noise, resynchronises after a bad checksum,
// keeps a partial frame until the rest arrives.
class Receiver {
public:
    // Appends bytes; returns the frames completed by them, in order.
    std::vector<DecodedFrame> Feed(std::span<const std::uint8_t> bytes);
    void Clear();
    // Count of frames dropped for a bad checksum since the last Clear.
    std::size_t ChecksumErrors() const;

private:
    std::vector<std::uint8_t> pending_;
    std::size_t checksumErrors_ = 0;
};

// True when the reply answers this request (same address, command and parameter).
bool ReplyMatches(const KvMessage &request, const KvMessage &reply);

} // namespace Vexlink2
