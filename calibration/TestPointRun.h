#pragma once

#include "calibration/CheckMeasurement.h"
#include "calibration/TestPoints.h"

#include <cstdint>
#include <optional>
#include <string>

// Leads the technician from test point to test point, as found before the record is written and
// as left after it: which value to apply next, and the measurement that fills the point in.
// It stands beside the calibration's own steps and never changes them: points left unmeasured
// stay empty in the results.
class TTestPointRun {
public:
    enum class TPhase { None, AsFound, AsLeft };

    // The points of the setting for this input and range, from the first.
    void Begin(TPhase phase, TTestPointResults &results, std::uint8_t input, std::uint8_t rangeCode,
               int samples);
    void End();

    TPhase Phase() const { return Phase_; }
    bool Active() const;
    // % of span of the point to apply next.
    std::optional<double> NextPercent() const;
    // "Přilož na vstup 2,5 V a stiskni tlačítko Změřit.", or that every point is measured.
    std::string Instruction(char decimalSeparator) const;

    // Measures the next point into the results and moves on; a link error or a stop leaves it next.
    TCheckMeasurement MeasureNext(const TModuleTarget &target, const TWait &wait = SleepFor,
                                  const TStopped &stopped = {});
    // Leaves the next point unmeasured and moves on.
    void Skip();

private:
    TPhase Phase_ = TPhase::None;
    TTestPointResults *Results = nullptr;
    std::size_t Next = 0;
    std::uint8_t Input = 0;
    std::uint8_t Range = 0;
    int Samples = DefaultPointSamples;
};
