#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// How long frames take on a serial line (docs/protocol.md). The drivers pace the line by it,
// kvsim holds its replies back by it and the bus search waits by it, so all three agree.
namespace Wire {

// A Vexlink-2 frame on a serial line (its sequence number included) and on the LAN converter's
// bus: 12 bytes, 10 bits a character.
inline constexpr std::size_t Vexlink2FrameBytes = 12;
inline constexpr unsigned Vexlink2CharacterBits = 10;
// A Modbus RTU frame of one module message: 14 bytes, 11 bits a character.
inline constexpr std::size_t ModbusFrameBytes = 14;
inline constexpr unsigned ModbusCharacterBits = 11;
// Above 19200 Bd the Modbus silence is fixed instead of 3.5 characters.
inline constexpr std::uint32_t ModbusFixedSilenceAbove = 19200;
inline constexpr std::chrono::microseconds ModbusFixedSilence{1750};

// Half characters on the line, rounded up so that no one waits too little; no time at all
// while the speed is unknown (0).
constexpr std::chrono::microseconds HalfCharactersTime(std::uint64_t halves, unsigned bitsPerCharacter,
                                                       std::uint32_t baud)
{
    if (baud == 0)
        return std::chrono::microseconds(0);
    const std::uint64_t halfBits = halves * bitsPerCharacter;
    const std::uint64_t doubleRate = 2ULL * baud;
    return std::chrono::microseconds((halfBits * 1'000'000ULL + doubleRate - 1) / doubleRate);
}

constexpr std::chrono::microseconds WireTime(std::size_t bytes, unsigned bitsPerCharacter, std::uint32_t baud)
{
    return HalfCharactersTime(2ULL * bytes, bitsPerCharacter, baud);
}

// The silence of 3.5 characters that parts Modbus RTU frames.
constexpr std::chrono::microseconds ModbusSilence(unsigned bitsPerCharacter, std::uint32_t baud)
{
    return baud > ModbusFixedSilenceAbove ? ModbusFixedSilence
                                          : HalfCharactersTime(7, bitsPerCharacter, baud);
}

// The silence and then the bytes, as one stretch of the line.
constexpr std::chrono::microseconds ModbusWireTime(std::size_t bytes, unsigned bitsPerCharacter,
                                                   std::uint32_t baud)
{
    if (baud > ModbusFixedSilenceAbove)
        return ModbusFixedSilence + WireTime(bytes, bitsPerCharacter, baud);
    return HalfCharactersTime(2ULL * bytes + 7, bitsPerCharacter, baud);
}

} // namespace Wire
