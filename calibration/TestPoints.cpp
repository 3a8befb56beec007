/*
 * Turns the setting's list of test points into percentages, converts between those and applied
 * values through the range's full scale, and condenses the samples taken at a point into a mean
 * and a spread. ParseTestPoints lets through only lists that ascend from 0 to 100.
 * TTestPointResults keeps one slot per phase for each percentage, matched by index.
 */
#include "calibration/TestPoints.h"

#include "calibration/CalibrationReport.h"
#include "platform/DecimalText.h"

#include <cmath>

namespace {

constexpr double Zero = 0.0;
constexpr double Span = 100.0;

} // namespace

double ErrorOfSpan(const TPointReading &point, std::uint8_t rangeCode)
{
    return (point.Reading - point.Nominal) / FullScaleOf(rangeCode) * 100.0;
}

double PercentOfSpan(double value, std::uint8_t rangeCode)
{
    return value / FullScaleOf(rangeCode) * 100.0;
}

std::optional<std::vector<double>> ParseTestPoints(std::string_view text)
{
    std::vector<double> points;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of("; ,");
        const std::string_view item = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        // A separator followed by a blank, as in "0; 50; 100", leaves an empty item between the
        // two.
        if (item.empty())
            continue;
        const auto value = ParseDecimal(item, '.');
        // Comparing with the last accepted point refuses duplicates too. "0;25,5;100" fails here,
        // since the comma splits it into 25 and 5.
        if (!value || *value < Zero || *value > Span || (!points.empty() && *value <= points.back()))
            return std::nullopt;
        points.push_back(*value);
    }
    if (points.size() < 3 || points.front() != Zero || points.back() != Span)
        return std::nullopt;
    return points;
}

std::string TestPointsText(const std::vector<double> &points)
{
    std::string text;
    for (const double point : points)
        text += (text.empty() ? "" : ";") + NumberText(point);
    return text;
}

double NominalOf(double percent, std::uint8_t rangeCode)
{
    return percent / 100.0 * FullScaleOf(rangeCode);
}

TPointReading PointOfSamples(double nominal, const std::vector<double> &samples)
{
    const int count = static_cast<int>(samples.size());
    if (count == 0)
        return {nominal, 0.0, 0, 0.0};
    // Around the first sample, so that equal samples give a spread of exactly 0, not a rounding
    // residue of the mean.
    const double shift = samples.front();
    double sum = 0.0;
    for (const double sample : samples)
        sum += sample - shift;
    // For 2.0, 2.2 and 2.1 the shift is 2.0, the offset 0.1 and the squares add up to 0.02, so the
    // mean is 2.1 and the spread √(0.02 / 2) = 0.1.
    const double offset = sum / count;
    double squares = 0.0;
    for (const double sample : samples)
        squares += (sample - shift - offset) * (sample - shift - offset);
    return {nominal, shift + offset, count, count > 1 ? std::sqrt(squares / (count - 1)) : 0.0};
}

// Both lists take their size from the member Percents, not from the parameter already moved from,
// which relies on Percents being declared first.
TTestPointResults::TTestPointResults(std::vector<double> percents)
    : Percents(std::move(percents)), AsFound(Percents.size()), AsLeft(Percents.size())
{
}

std::vector<double> TTestPointResults::Untested() const
{
    std::vector<double> untested;
    // One missing phase is enough to list the point.
    for (std::size_t p = 0; p < Percents.size(); ++p)
        if (!AsFound[p] || !AsLeft[p])
            untested.push_back(Percents[p]);
    return untested;
}
