/*
 * Walks one cursor through a list of test points and files each measurement under the point it
 * belongs to. Begin ties the run to results the caller owns, which must stay alive until End, and
 * puts the cursor on the first point. Instruction and MeasureNext both read the point under the
 * cursor, so the value asked for is also the nominal value measured against. MeasureNext and Skip
 * advance it.
 */
#include "calibration/TestPointRun.h"

#include "calibration/CalibrationReport.h"
#include "platform/Translate.h"

void TTestPointRun::Begin(TPhase phase, TTestPointResults &results, std::uint8_t input,
                          std::uint8_t rangeCode, int samples)
{
    Phase_ = phase;
    Results = &results;
    Next = 0;
    Input = input;
    Range = rangeCode;
    Samples = samples;
}

void TTestPointRun::End()
{
    Phase_ = TPhase::None;
    Results = nullptr;
}

bool TTestPointRun::Active() const
{
    return Phase_ != TPhase::None && Results != nullptr && Next < Results->Percents.size();
}

std::optional<double> TTestPointRun::NextPercent() const
{
    if (!Active())
        return std::nullopt;
    return Results->Percents[Next];
}

std::string TTestPointRun::Instruction(char decimalSeparator) const
{
    const auto percent = NextPercent();
    // Without a next point there is either no run, which gives an empty text, or a phase whose
    // cursor has passed the last point, which gives the closing message.
    if (!percent)
        return Phase_ == TPhase::None ? std::string()
                                      : Translate("TestPointRun", "Konec kontrolních bodů.");
    const std::string value = NumberText(NominalOf(*percent, Range), decimalSeparator) + " " + UnitOf(Range);
    std::string text = Phase_ == TPhase::AsFound
                           ? Translate("TestPointRun", "Před kalibrací: přilož na vstup %1 "
                                                       "(%2 % rozsahu) a stiskni tlačítko Změřit.")
                           : Translate("TestPointRun", "Po kalibraci: přilož na vstup %1 "
                                                       "(%2 % rozsahu) a stiskni tlačítko Změřit.");
    // A translation without a place for a value shows the value not at all rather than fail.
    for (const auto &[place, filled] :
         {std::pair{"%1", value}, {"%2", NumberText(*percent, decimalSeparator)}})
        if (const auto at = text.find(place); at != std::string::npos)
            text.replace(at, 2, filled);
    return text;
}

TCheckMeasurement TTestPointRun::MeasureNext(const TModuleTarget &target, const TWait &wait,
                                             const TStopped &stopped)
{
    if (!Active())
        return {};
    const double nominal = NominalOf(Results->Percents[Next], Range);
    const TCheckMeasurement measured = MeasurePoint(target, Input, Range, nominal, Samples, wait, stopped);
    // Returning before the cursor moves leaves the point empty in the results, so the next call
    // measures the same one again.
    if (measured.ErrorCode != 0 || measured.Stopped)
        return measured;
    // The TTestPointResults constructor sizes both lists like Percents, so the index that picked
    // the percentage fits here too.
    auto &points = Phase_ == TPhase::AsFound ? Results->AsFound : Results->AsLeft;
    points[Next] = measured.Point;
    ++Next;
    return measured;
}

void TTestPointRun::Skip()
{
    if (Active())
        ++Next;
}
