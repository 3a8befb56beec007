#pragma once

#include "sim/ModuleNumberEncoding.h"

#include <cstdint>

namespace kvsim {

// One measuring range of an analog input.
struct AnalogRange {
    double FullScale; // volts, or milliamperes for the current range
    bool IsCurrent;
    // The value reported without calibration: full scale in the unit 10^-Places of a volt or
    // ampere, the same unit the calibration records use.
    std::int64_t FullScaleUnits;
    std::uint8_t Places;
};

// Raw converter counts at full scale of every range; the converter saturates at +-32767.
inline constexpr double NominalFullScaleCounts = 30000.0;
inline constexpr std::int32_t SaturationCounts = 32767;

// The range of a range code; a code the module does not know measures as 0 - 10 V.
const AnalogRange &RangeOfCode(std::uint8_t rangeCode);

// What an input's converter reads for a source value (in the unit of the range), with the
// input's own gain and offset error.
std::int32_t RawReading(double source, double gainError, double offsetCounts, const AnalogRange &range);

// The nominal conversion of a raw reading, used while an input has no valid calibration record.
ScaledValue UncalibratedValue(std::int32_t raw, const AnalogRange &range);

} // namespace kvsim
