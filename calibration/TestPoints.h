#pragma once

#include "calibration/PointReading.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The points of the range tested as found and as left, in % of span, and how many readings are
// averaged at each.
inline const std::vector<double> DefaultTestPoints{0.0, 25.0, 50.0, 75.0, 100.0};
inline constexpr int DefaultPointSamples = 5;
inline constexpr int MostPointSamples = 100;

// "0;25;50;75;100" (also with commas between whole numbers, or blanks): ascending, each in
// 0..100 with a decimal point, and at least the zero, a point between and the span.
std::optional<std::vector<double>> ParseTestPoints(std::string_view text);
// "0;25;50;75;100", as the setting is written.
std::string TestPointsText(const std::vector<double> &points);
// The value applied at a point: volts, or milliamperes on the current range.
double NominalOf(double percent, std::uint8_t rangeCode);

// The mean and standard deviation of the samples at one point.
TPointReading PointOfSamples(double nominal, const std::vector<double> &samples);

// The same points before and after the adjustment; a point never measured stays empty.
struct TTestPointResults {
    std::vector<double> Percents;
    std::vector<std::optional<TPointReading>> AsFound, AsLeft;

    TTestPointResults() : TTestPointResults(DefaultTestPoints) {}
    explicit TTestPointResults(std::vector<double> percents);
    // The points of the setting that were measured neither as found nor as left.
    std::vector<double> Untested() const;
};
