#pragma once

#include <array>
#include <cstdint>

namespace kvsim {

// A measured value as the module computes it: Scaled / 10^Places.
struct ScaledValue {
    std::int64_t Scaled = 0;
    std::uint8_t Places = 0;
};

inline constexpr std::int64_t ModuleNumberMaxMagnitude = 0x7FFFFF;

// D1..D4 of a reply: 23-bit magnitude with the sign in bit 7 of D3, places in D4. A magnitude
// beyond 23 bits saturates, as an over-ranged converter would.
std::array<std::uint8_t, 4> EncodeModuleNumber(ScaledValue value);

} // namespace kvsim
