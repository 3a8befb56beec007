/*
 * Builds the uncertainty budget of one measured point: each source whose data is present adds a
 * term, and the terms are combined into a standard, an expanded and a percent-of-span figure. A
 * source without data is left out, so the result covers only the terms listed in the budget. All
 * terms must be in the unit of the point, volts or milliamperes, before they are summed.
 */
#include "calibration/MeasurementUncertainty.h"

#include "calibration/CalibrationReport.h"
#include "link/ModuleCatalogue.h"

#include <cmath>

namespace {

const double Rectangular = std::sqrt(3.0);
constexpr std::uint8_t PlacesMask = 0x7F;

// One step of the last decimal place the module reports, in the unit of the point.
double ResolutionStep(std::uint8_t rangeCode, const TCalibrationRecord &record)
{
    // The mask drops the top bit: 0x82 means two places and a step of 0.01, or 10 on the current
    // range, where the module reports amperes.
    const double step = std::pow(10.0, -(record.Places & PlacesMask));
    return rangeCode == RangeCode::MilliAmps20 ? step * 1000.0 : step;
}

} // namespace

TUncertaintyBudget UncertaintyOf(const TPointReading &point, std::uint8_t rangeCode,
                                 const TCalibrationRecord &record, const TUncertaintyInputs &inputs)
{
    using TKind = TUncertaintyTerm::TKind;
    using TDistribution = TUncertaintyTerm::TDistribution;
    TUncertaintyBudget budget;
    const double value = std::fabs(point.Nominal);
    if (inputs.Reference && inputs.Reference->CoverageFactor > 0.0)
        budget.Terms.push_back(
            {TKind::Reference, TDistribution::Normal,
             inputs.Reference->PercentOfReading / 100.0 * value + inputs.Reference->Absolute,
             inputs.Reference->CoverageFactor});
    // Entered only when the top bit of Places is set; the rounding error is at most half a step.
    if (record.Places & ~PlacesMask)
        budget.Terms.push_back({TKind::Resolution, TDistribution::Rectangular,
                                ResolutionStep(rangeCode, record) / 2.0, Rectangular});
    // The test also prevents a division by zero. At 10 V a gain of 10000 gives 10 / 20000 = 0.0005
    // V.
    if (record.Gain > 0)
        budget.Terms.push_back(
            {TKind::Quantisation, TDistribution::Rectangular, value / (2.0 * record.Gain), Rectangular});
    if (point.Samples > 1)
        budget.Terms.push_back(
            {TKind::Repeatability, TDistribution::Normal, point.Spread, std::sqrt(double(point.Samples))});
    if (inputs.TemperatureCoefficient > 0.0 && inputs.Ambient)
        budget.Terms.push_back({TKind::Temperature, TDistribution::Rectangular,
                                inputs.TemperatureCoefficient / 100.0 * FullScaleOf(rangeCode) *
                                    std::fabs(*inputs.Ambient - inputs.ReferenceTemperature),
                                Rectangular});
    // Root of the sum of squares: standard values of 0.3 and 0.4 combine to 0.5.
    double squares = 0.0;
    for (const TUncertaintyTerm &term : budget.Terms)
        squares += term.Standard() * term.Standard();
    budget.Combined = std::sqrt(squares);
    budget.Expanded = CoverageFactor * budget.Combined;
    budget.ExpandedPercent = PercentOfSpan(budget.Expanded, rangeCode);
    return budget;
}
