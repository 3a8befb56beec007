#pragma once

#include "calibration/TCalibrationRecord.h"

#include <cstdint>

// The working values of one calibration, from its zero step to its span step. The span step may
// run again on the same zero.
struct TCalibrationWork {
    double ZeroReading = 0.0;  // raw reading of the shorted input
    double SpanReading = 0.0;  // raw reading with 80-100 % of the range applied
    double AppliedValue = 0.0; // volts, or milliamperes on the current range
    double GainFactor = 0.0;   // AppliedValue × F ÷ (SpanReading − ZeroReading)
    TCalibrationRecord Record;
};

enum class TMeasurement { Accepted, Bad };

// A zero reading of exactly 0 is taken for a broken connection, and one whose negation does not
// fit the signed 16-bit Offset cannot be stored: both are bad. Otherwise ZeroReading and Offset
// are set; only Offset is rounded.
TMeasurement TakeZero(TCalibrationWork &work, double reading);

// Computes Gain, Divisor and Places of the range from the span reading and the applied value.
// A span reading of 0, one equal to the zero reading, a GainFactor outside its range's bounds
// (reversed polarity gives a negative one) and an unknown range code are bad and change nothing.
TMeasurement ComputeSpan(TCalibrationWork &work, std::uint8_t rangeCode, double appliedValue, double reading);
