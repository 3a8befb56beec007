/*
 * Decides from the model's name which inputs and ranges can be calibrated and which unit the
 * applied value is typed in.
 */
#include "calibration/CalibrationOffer.h"

#include "abi/TranslationMark.h"
#include "link/ModuleCatalogue.h"
#include "module/ModelRules.h"

#include <algorithm>

namespace {
constexpr int InputsOfSmallModels = 4;
}

bool TCalibrationOffer::Offers(std::uint8_t rangeCode) const
{
    return std::find(Ranges.begin(), Ranges.end(), rangeCode) != Ranges.end();
}

TCalibrationOffer CalibrationOfferOf(const std::string &model)
{
    const int inputs = HasFourAnalogInputs(model) ? InputsOfSmallModels : AnalogInputCount;
    const std::vector<std::uint8_t> voltage{RangeCode::Volts10, RangeCode::Volts5, RangeCode::Volts2,
                                            RangeCode::Volts1};
    // Tested first, so a model that measures only current gets a single range and never reaches
    // the voltage list below.
    if (MeasuresCurrentOnly(model))
        return {
            inputs, {RangeCode::MilliAmps20}, KV_TRANSLATE_NOOP("CalibrationOffer", "Zadaná hodnota [mA]")};
    if (model == "KV-230") {
        // The current range is appended after the voltages, which puts it last in the window's
        // list.
        std::vector<std::uint8_t> both = voltage;
        both.push_back(RangeCode::MilliAmps20);
        return {inputs, both, KV_TRANSLATE_NOOP("CalibrationOffer", "Zadaná hodnota [V,mA]")};
    }
    return {inputs, voltage, KV_TRANSLATE_NOOP("CalibrationOffer", "Zadaná hodnota [V]")};
}

std::uint8_t CalibratedRange(const std::string &model, std::uint8_t chosen)
{
    // Start in the calibration procedure passes the chosen range through here before it writes to
    // the module.
    return MeasuresCurrentOnly(model) ? RangeCode::MilliAmps20 : chosen;
}
