/*
 * Packs a scaled value into four bytes, low byte of the magnitude first.
 */
#include "sim/ModuleNumberEncoding.h"

#include <algorithm>

namespace kvsim {

std::array<std::uint8_t, 4> EncodeModuleNumber(ScaledValue value)
{
    const bool negative = value.Scaled < 0;
    // Clamping keeps the magnitude clear of the sign bit; -300 with 2 places becomes 2C 01 80 02.
    const std::int64_t magnitude =
        std::min(negative ? -value.Scaled : value.Scaled, ModuleNumberMaxMagnitude);
    return {
        static_cast<std::uint8_t>(magnitude & 0xFF),
        static_cast<std::uint8_t>((magnitude >> 8) & 0xFF),
        static_cast<std::uint8_t>(((magnitude >> 16) & 0x7F) | (negative ? 0x80 : 0x00)),
        static_cast<std::uint8_t>(value.Places & 0x7F),
    };
}

} // namespace kvsim
