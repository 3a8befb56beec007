#pragma once

#include <cstdint>

// How the constants of one measuring range are computed and stored.
struct TRangeConstants {
    double F;         // scales volts or milliamperes into the unit of the corrected reading
    double GainBound; // GainFactor must lie strictly between 0 and this, so Gain fits 16 bits
    std::uint16_t Divisor;
    std::uint8_t Places; // 0x80 + the decimal places that turn that unit into volts or amperes
};

// The constants of a range code, or null for a code the module does not have.
const TRangeConstants *RangeConstantsOf(std::uint8_t rangeCode);
