#pragma once

#include "sim/ModuleNumberEncoding.h"

#include <cstdint>
#include <optional>
#include <span>

namespace kvsim {

// The seven stored bytes of an input's calibration record for one range: Offset (signed),
// Gain, Divisor (little-endian words) and Places (0x80 + decimal places).
struct CalibrationRecord {
    std::int16_t Offset = 0;
    std::uint16_t Gain = 0;
    std::uint16_t Divisor = 0;
    std::uint8_t Places = 0;
};

CalibrationRecord ParseCalibrationRecord(std::span<const std::uint8_t, 7> bytes);

// A record the module can use: written (Places flagged with 0x80, erased memory is 0xFF),
// a non-zero divisor and a plausible number of places.
bool IsUsable(const CalibrationRecord &record);

// (raw + Offset) x Gain / Divisor, rounded, with the record's places; empty for an unusable record.
std::optional<ScaledValue> ApplyCalibration(std::int32_t raw, const CalibrationRecord &record);

} // namespace kvsim
