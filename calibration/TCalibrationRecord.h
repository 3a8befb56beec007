#pragma once

#include "link/ModuleCatalogue.h"

#include <array>
#include <cstdint>

// The calibration constants of one input in one range as the module keeps them: it reports
// (raw + Offset) × Gain ÷ Divisor with the decimal places in the low seven bits of Places.
struct TCalibrationRecord {
    std::int16_t Offset = 0;
    std::uint16_t Gain = 0;
    std::uint16_t Divisor = 0;
    std::uint8_t Places = 0;

    friend bool operator==(const TCalibrationRecord &, const TCalibrationRecord &) = default;
};

// The bytes in memory order: Offset, Gain and Divisor little-endian, then Places. The eighth
// byte of the record's slot is not part of it.
std::array<std::uint8_t, CalibrationLayout::WrittenBytes> RecordBytes(const TCalibrationRecord &record);
