#pragma once

#include "calibration/PointReading.h"
#include "calibration/TCalibrationRecord.h"

#include <cstdint>
#include <optional>
#include <vector>

// The reference's uncertainty as its own certificate states it: a part proportional to the
// value and an absolute part (volts, or milliamperes on the current range), at its coverage
// factor.
struct TReferenceUncertainty {
    double PercentOfReading = 0.0;
    double Absolute = 0.0;
    double CoverageFactor = 2.0;
};

// What the budget needs beyond the point itself.
struct TUncertaintyInputs {
    std::optional<TReferenceUncertainty> Reference;
    // The input's temperature coefficient, % of span per °C; 0 leaves the term out.
    double TemperatureCoefficient = 0.0;
    std::optional<double> Ambient;      // °C
    double ReferenceTemperature = 23.0; // °C, where the coefficient counts from
};

inline constexpr double CoverageFactor = 2.0; // k of every expanded uncertainty printed

// One contribution (GUM): the value it is known by in the unit of the point (for a
// rectangular one its half-width), the divisor that turns it into a standard uncertainty.
struct TUncertaintyTerm {
    enum class TKind { Reference, Resolution, Quantisation, Repeatability, Temperature };
    enum class TDistribution { Normal, Rectangular };
    TKind Kind;
    TDistribution Distribution;
    double Value;
    double Divisor;
    double Standard() const { return Value / Divisor; }
};

struct TUncertaintyBudget {
    std::vector<TUncertaintyTerm> Terms;
    double Combined = 0.0;        // u, root sum of squares of the standard uncertainties
    double Expanded = 0.0;        // U = k × u, in the unit of the point
    double ExpandedPercent = 0.0; // U in % of span
};

// The budget of a point measured with the module's calibration record: the reference, the
// module's resolution (its decimal places), the record's quantisation (a Gain step of 1 over the
// Divisor, so a relative step of 1/Gain), the repeatability of the samples (their standard
// deviation of the mean) and, with a coefficient and an ambient temperature, the temperature.
TUncertaintyBudget UncertaintyOf(const TPointReading &point, std::uint8_t rangeCode,
                                 const TCalibrationRecord &record, const TUncertaintyInputs &inputs);
