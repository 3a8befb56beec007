/*
 * Models the converter of an analog input: a range code selects a range, RawReading turns a source
 * value into counts, and UncalibratedValue turns counts back into a scaled number.
 */
#include "sim/AnalogFrontEnd.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kvsim {

namespace {

// Indexed by range code, so the order of the rows matters.
constexpr std::array<AnalogRange, 5> Ranges{{
    {10.0, false, 10000, 3}, // millivolts
    {5.0, false, 5000, 3},
    {2.0, false, 2000, 3},
    {1.0, false, 10000, 4}, // tenths of a millivolt
    {20.0, true, 20000, 6}, // microamperes
}};

} // namespace

const AnalogRange &RangeOfCode(std::uint8_t rangeCode)
{
    return rangeCode < Ranges.size() ? Ranges[rangeCode] : Ranges[0];
}

std::int32_t RawReading(double source, double gainError, double offsetCounts, const AnalogRange &range)
{
    // 5 V on the 10 V range without errors gives 15000 counts.
    const double counts = source / range.FullScale * NominalFullScaleCounts * gainError + offsetCounts;
    const double clamped =
        std::clamp(std::round(counts), -double(SaturationCounts), double(SaturationCounts));
    return static_cast<std::int32_t>(clamped);
}

ScaledValue UncalibratedValue(std::int32_t raw, const AnalogRange &range)
{
    // 15000 counts on that range give 5000 with 3 places, which is 5.000 V.
    const double units = raw * double(range.FullScaleUnits) / NominalFullScaleCounts;
    return {static_cast<std::int64_t>(std::llround(units)), range.Places};
}

} // namespace kvsim
