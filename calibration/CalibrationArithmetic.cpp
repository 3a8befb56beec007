/*
 * Turns the two raw readings of a calibration into the integers the module stores. TakeZero has to
 * run first: it leaves the unrounded zero reading in the work, and ComputeSpan subtracts that from
 * the span reading. Both finish their checks before they write, so a bad measurement leaves the
 * work as it was.
 */
#include "calibration/CalibrationArithmetic.h"

#include "calibration/RangeConstants.h"
#include "calibration/RoundHalfToEven.h"

#include <limits>

namespace {

// -rounded must fit the signed 16-bit Offset.
constexpr double LowestZero = -double(std::numeric_limits<std::int16_t>::max());
// Readings from -32767 to 32768 pass once rounded, because their negation runs from 32767 down to
// -32768.
constexpr double HighestZero = -double(std::numeric_limits<std::int16_t>::min());

} // namespace

TMeasurement TakeZero(TCalibrationWork &work, double reading)
{
    if (reading == 0.0)
        return TMeasurement::Bad;
    const double rounded = RoundHalfToEven(reading);
    // Written as a negated range so that NaN, which fails every comparison, is bad too.
    if (!(rounded >= LowestZero && rounded <= HighestZero))
        return TMeasurement::Bad;
    work.ZeroReading = reading;
    work.Record.Offset = static_cast<std::int16_t>(-rounded);
    return TMeasurement::Accepted;
}

TMeasurement ComputeSpan(TCalibrationWork &work, std::uint8_t rangeCode, double appliedValue, double reading)
{
    const TRangeConstants *range = RangeConstantsOf(rangeCode);
    if (range == nullptr || reading == 0.0)
        return TMeasurement::Bad;
    const double difference = reading - work.ZeroReading;
    if (difference == 0.0)
        return TMeasurement::Bad;
    const double gainFactor = appliedValue * range->F / difference;
    if (!(gainFactor > 0.0 && gainFactor < range->GainBound))
        return TMeasurement::Bad;
    work.SpanReading = reading;
    work.AppliedValue = appliedValue;
    work.GainFactor = gainFactor;
    work.Record.Gain = static_cast<std::uint16_t>(RoundHalfToEven(gainFactor * range->Divisor));
    work.Record.Divisor = range->Divisor;
    work.Record.Places = range->Places;
    return TMeasurement::Accepted;
}
