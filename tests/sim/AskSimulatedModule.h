/*
 * Sends single requests straight to a simulated module and decodes the four data bytes of the
 * reply, as a number or as a raw word. Ask fills in the module's own bus address, and the byte
 * helpers use a range whose first and last address are the same.
 */
#pragma once

#include "sim/SimulatedModule.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace kvsim::test {

inline ModuleAnswer Ask(SimulatedModule &module, std::uint8_t command, std::uint8_t parameter,
                        std::array<std::uint8_t, 4> data = {})
{
    return module.Handle({module.BusAddress(), command, parameter, 0, data});
}

// Sign and magnitude in D1..D3, places in D4, decoded independently of the tool's code.
inline double NumberOf(const KvMessage &reply)
{
    const auto &d = reply.Data;
    // Bytes 0x39, 0x30, 0x80, 3 give the magnitude 0x3039 = 12345; the top bit of the third makes
    // it negative, and three places make it -12.345.
    const double magnitude = ((d[2] & 0x7F) << 16) | (d[1] << 8) | d[0];
    const double value = (d[2] & 0x80) ? -magnitude : magnitude;
    return value / std::pow(10.0, d[3] & 0x7F);
}

inline std::uint32_t WordOf(const KvMessage &reply)
{
    const auto &d = reply.Data;
    // The last byte is widened to unsigned before the shift, because as an int a value from 0x80
    // up would reach the sign bit.
    return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
}

inline void WriteByte(SimulatedModule &module, std::uint8_t block, std::uint8_t address, std::uint8_t value)
{
    // The answer is dropped, so a test that needs to know whether the write took effect must read
    // the byte back.
    module.Handle({module.BusAddress(), 103, block, 0, {address, address, value, value}});
}

inline std::uint8_t ReadByte(SimulatedModule &module, std::uint8_t block, std::uint8_t address)
{
    return module.Handle({module.BusAddress(), 102, block, 0, {address, address, 0, 0}}).Reply.Data[2];
}

} // namespace kvsim::test
