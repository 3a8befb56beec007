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

// On a serial line: start byte, sequence number, the message, CRC.
inline constexpr std::size_t FrameSize = 12;
using Frame = std::array<std::uint8_t, FrameSize>;
// Inside a LAN datagram, whose own sequence number pairs a reply with its request: no sequence byte.
inline constexpr std::size_t BareFrameSize = 11;
using BareFrame = std::array<std::uint8_t, BareFrameSize>;

inline constexpr std::uint8_t RequestStart = 0xA5;
inline constexpr std::uint8_t ReplyStart = 0x5A;
inline constexpr std::uint8_t RefusalStart = 0xC3;

// Why a module refuses a request; carried in the status byte of a refusal frame.
enum class RefusalReason : std::uint8_t { UnknownCommand = 1, InvalidParameter = 2, Failure = 3 };

enum class FrameKind { Request, Reply, Refusal };

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial value 0xFFFF, not reflected.
std::uint16_t Crc16(std::span<const std::uint8_t> bytes);

// A module answers with the sequence number of the request it answers.
Frame Encode(FrameKind kind, const KvMessage &message, std::uint8_t sequence);
BareFrame EncodeBare(FrameKind kind, const KvMessage &message);

Frame EncodeRequest(const KvMessage &message, std::uint8_t sequence);
Frame EncodeReply(const KvMessage &message, std::uint8_t sequence);
// Answers a request that the module cannot serve.
Frame EncodeRefusal(const KvMessage &request, RefusalReason reason, std::uint8_t sequence);
// The message of a refusal: the request's address, command and parameter, the reason in the
// status byte, zero data.
KvMessage RefusalOf(const KvMessage &request, RefusalReason reason);

struct DecodedFrame {
    FrameKind Kind;
    KvMessage Message;
    std::uint8_t Sequence = 0; // 0 for a bare frame
};

// Decodes exactly one frame; empty unless bytes is FrameSize (BareFrameSize) long, begins with a
// start byte and carries a good checksum.
std::optional<DecodedFrame> Decode(std::span<const std::uint8_t> bytes);
std::optional<DecodedFrame> DecodeBare(std::span<const std::uint8_t> bytes);

// Turns the byte stream of a serial line into frames: skips noise, resynchronises after a bad
// checksum, keeps a partial frame until the rest arrives.
class Receiver {
public:
    // Appends bytes; returns the frames completed by them, in order. The list is the receiver's
    // own and lasts until the next Feed, so that an exchange allocates nothing for it.
    const std::vector<DecodedFrame> &Feed(std::span<const std::uint8_t> bytes);
    void Clear();
    // Count of frames dropped for a bad checksum since the last Clear.
    std::size_t ChecksumErrors() const;

private:
    std::vector<std::uint8_t> pending_;
    std::vector<DecodedFrame> completed_;
    std::size_t checksumErrors_ = 0;
};

} // namespace Vexlink2
