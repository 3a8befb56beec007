#pragma once

#include "drivers/protocol/KvMessage.h"
#include "drivers/protocol/Vexlink2Frame.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The LAN converter's datagram: a sequence number that pairs a reply with its request, then the
// Vexlink-2 frame without a sequence byte of its own (docs/protocol.md). Pure functions, no I/O.
namespace LanDatagram {

inline constexpr std::size_t Size = 2 + Vexlink2::BareFrameSize;

std::vector<std::uint8_t> EncodeRequest(std::uint16_t sequence, const KvMessage &message);
std::vector<std::uint8_t> EncodeReply(std::uint16_t sequence, const KvMessage &message);
std::vector<std::uint8_t> EncodeRefusal(std::uint16_t sequence, const KvMessage &request,
                                        Vexlink2::RefusalReason reason);

struct Decoded {
    std::uint16_t Sequence = 0;
    bool IsReply = false;   // a reply frame
    bool IsRefusal = false; // a refusal frame; both false for a request
    KvMessage Message;
};

// Empty for a datagram that is not exactly one well-formed frame with a good checksum.
std::optional<Decoded> Decode(std::span<const std::uint8_t> datagram);

} // namespace LanDatagram
