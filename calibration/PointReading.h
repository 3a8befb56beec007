#pragma once

#include <cstdint>

// The corrected value the module reported at one point, in the unit of the applied value.
struct TPointReading {
    double Nominal = 0.0;
    double Reading = 0.0; // the mean of the samples
    int Samples = 1;
    double Spread = 0.0; // the samples' standard deviation; 0 for one sample
};

// The error in % of the range's full scale.
double ErrorOfSpan(const TPointReading &point, std::uint8_t rangeCode);
// The point in % of the range's full scale.
double PercentOfSpan(double value, std::uint8_t rangeCode);
