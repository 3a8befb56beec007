#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The eight bytes of a module request or reply, as they travel inside every framing.
struct KvMessage {
    std::uint8_t Address = 0;
    std::uint8_t Command = 0;
    std::uint8_t Parameter = 0;
    std::uint8_t Status = 0;
    std::array<std::uint8_t, 4> Data{};

    bool operator==(const KvMessage &) const = default;
};

inline constexpr std::size_t KvMessageSize = 8;

// Wire order: address, command, parameter, status, D1..D4.
inline std::array<std::uint8_t, KvMessageSize> ToBytes(const KvMessage &message)
{
    return {message.Address, message.Command, message.Parameter, message.Status,
            message.Data[0], message.Data[1], message.Data[2],   message.Data[3]};
}

// bytes points to eight bytes in wire order.
inline KvMessage FromBytes(const std::uint8_t *bytes)
{
    return {bytes[0], bytes[1], bytes[2], bytes[3], {bytes[4], bytes[5], bytes[6], bytes[7]}};
}

// True when the reply answers the request: the same address, command and parameter. The rest of
// the message is the module's to fill (a memory write's reply carries nothing but the error code).
inline bool ReplyMatches(const KvMessage &request, const KvMessage &reply)
{
    return request.Address == reply.Address && request.Command == reply.Command &&
           request.Parameter == reply.Parameter;
}
