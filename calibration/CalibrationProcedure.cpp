/*
 * Runs a two-point calibration as a small state machine. Start stores input and range, writes the
 * range to the module and enters a zero step; Confirm then leads through the zero reading to the
 * span reading, after which the record is computed, written and checked. Work_ carries the zero
 * result over to the span calculation, so the steps can't be swapped. Bad readings, refused values
 * and mismatched record bytes end in Idle through Abandon, while LinkFailure leaves the step alone
 * so that the same button can be pressed again.
 */
#include "calibration/CalibrationProcedure.h"

#include "calibration/CalibrationStorage.h"
#include "link/LinkErrorString.h"
#include "link/ModuleCatalogue.h"
#include "link/ModuleNumber.h"
#include "module/ConfigMemory.h"
#include "module/ModelRules.h"
#include "platform/DecimalText.h"
#include "platform/Translate.h"

#include <algorithm>

namespace {

// Plausibility bounds of the typed value, the same in every range.
constexpr double LowestVolts = 0.5;
constexpr double HighestVolts = 15.0;
constexpr double LowestMilliamperes = 1.0;
constexpr double HighestMilliamperes = 25.0;

constexpr int MostLiveDecimals = 6;
// One ampere is 1000 milliamperes, so the decimal point moves three places.
constexpr int MilliampereDecimalShift = 3;

const std::string Rule(57, '_');
constexpr const char *ChooseAndStart = KV_TRANSLATE_NOOP(
    "CalibrationProcedure", "Vyber kalibrovaný vstup a rozsah, stiskni tlačítko Kalibrace.");
constexpr const char *ShortTheInput =
    KV_TRANSLATE_NOOP("CalibrationProcedure", "Zkratuj vstup a stiskni tlačítko Potvrzení.");
constexpr const char *ApplyVoltage = KV_TRANSLATE_NOOP(
    "CalibrationProcedure",
    "Připoj na vstup napětí 80-100% rozsahu, zadej hodnotu napětí a stiskni tlačítko Potvrzení.");
constexpr const char *ApplyCurrent = KV_TRANSLATE_NOOP(
    "CalibrationProcedure",
    "Připoj na vstup proud 80-100% rozsahu, zadej hodnotu proudu a stiskni tlačítko Potvrzení.");
constexpr const char *BadMeasurement = KV_TRANSLATE_NOOP(
    "CalibrationProcedure", "Chyba naměřených hodnot. Zkontroluj připojení vstupu a proveď znovu kalibraci.");
constexpr const char *VoltageOutOfBounds =
    KV_TRANSLATE_NOOP("CalibrationProcedure", "Hodnota napětí musí být v 80-100% rozsahu.");
constexpr const char *CurrentOutOfBounds =
    KV_TRANSLATE_NOOP("CalibrationProcedure", "Hodnota proudu musí být v rozsahu 18-20mA.");
// Appended only to the logged line when the typed text is not a number; the result's message goes
// without it.
constexpr const char *MindTheSeparator = KV_TRANSLATE_NOOP(
    "CalibrationProcedure", " Pozor na desetinnou čárku resp. tečku (nastaveno v systému).");
constexpr const char *MemoryWriteError =
    KV_TRANSLATE_NOOP("CalibrationProcedure", "Chyba zápisu do konfigurační paměti modulu.");
constexpr const char *InputOutOfRange =
    KV_TRANSLATE_NOOP("CalibrationProcedure", "Číslo vstupu musí být v rozsahu 0-7.");
constexpr const char *Cancelled = KV_TRANSLATE_NOOP("CalibrationProcedure", "Kalibrace vstupu zrušena !");
constexpr const char *Calibrated = KV_TRANSLATE_NOOP("CalibrationProcedure", "Vstup zkalibrován.");
constexpr const char *WritingRecord =
    KV_TRANSLATE_NOOP("CalibrationProcedure", " Probíhá zápis kalibračních konstant.");

} // namespace

// Model_ is declared before Offer_, so it is already constructed, and empty, when the offer is
// derived from it. Swapping the two declarations would break this.
TCalibrationProcedure::TCalibrationProcedure(TView view)
    : View(std::move(view)), Offer_(CalibrationOfferOf(Model_))
{
}

void TCalibrationProcedure::SetReadingWait(TWait wait)
{
    ReadingWait = std::move(wait);
}

// Drops a calibration in progress without logging a cancellation, unlike Cancel. The model has to
// be set before the offer, which is derived from it.
void TCalibrationProcedure::Reset(const std::string &moduleName)
{
    Step_ = TStep::Idle;
    Model_ = ModelOf(moduleName);
    Offer_ = CalibrationOfferOf(Model_);
    Input_ = 0;
    Range_ = 0;
    Work_ = {};
    Log(Translate("CalibrationProcedure", ChooseAndStart));
}

std::string TCalibrationProcedure::RangeLabel(std::uint8_t rangeCode)
{
    switch (rangeCode) {
    case RangeCode::Volts10:
        return " (0-10V) ";
    case RangeCode::Volts5:
        return " (0-5V)  ";
    case RangeCode::Volts2:
        return " (0-2V)  ";
    case RangeCode::Volts1:
        return " (0-1V)  ";
    case RangeCode::MilliAmps20:
        return " (0-20mA)";
    default:
        return " (?\?\?)   ";
    }
}

std::optional<double> TCalibrationProcedure::ParseTypedValue(std::string_view typed, char decimalSeparator)
{
    return ParseDecimal(typed, decimalSeparator);
}

TCalibrationProcedure::TResult TCalibrationProcedure::Start(const TModuleTarget &target, int input,
                                                            int chosenRange)
{
    if (Step_ != TStep::Idle)
        return {};
    // Checked before the cast to a byte, which would turn -1 into 255.
    if (input < 0 || input >= AnalogInputCount) {
        Status(std::string(" ") + Translate("CalibrationProcedure", InputOutOfRange));
        return {TOutcome::InputOutOfRange, 0, Translate("CalibrationProcedure", InputOutOfRange)};
    }
    Input_ = static_cast<std::uint8_t>(input);
    // Input and range are stored before the write and stay stored if it fails; only the step tells
    // whether a calibration is running.
    Range_ = CalibratedRange(Model_, static_cast<std::uint8_t>(chosenRange));

    const TVerifiedWrite written =
        WriteMemoryByteVerified(target, MemoryBlock::Settings, SettingsAddress::AinRange(Input_), Range_);
    // A failed exchange is handled before the mismatch, as there is then no dependable comparison.
    // Both returns leave the step at Idle, so Start can be tried again.
    if (written.ErrorCode != 0)
        return LinkFailure(target, written.ErrorCode);
    if (written.Mismatch) {
        Status(std::string(" ") + Translate("CalibrationProcedure", MemoryWriteError));
        return {TOutcome::VerifyMismatch, 0, Translate("CalibrationProcedure", MemoryWriteError)};
    }
    Log("");
    Log(Rule + Translate("CalibrationProcedure", " Kalibrace vstupu AIN") + std::to_string(Input_) +
        RangeLabel(Range_));
    Log("");
    Log(Translate("CalibrationProcedure", ShortTheInput));
    // Range codes below the 20 mA one are voltages. The step chosen here settles the unit for the
    // rest of the calibration, because Current looks at the step.
    Step_ = Range_ < RangeCode::MilliAmps20 ? TStep::VoltageZero : TStep::CurrentZero;
    // A single blank clears whatever an earlier failure left in the status.
    Status(" ");
    return {TOutcome::Advanced};
}

// The step alone decides what a confirmation means; the typed value is not looked at in the zero
// steps. In Idle the default result comes back, whose outcome is Ignored.
TCalibrationProcedure::TResult TCalibrationProcedure::Confirm(const TModuleTarget &target,
                                                              std::string_view typed, char decimalSeparator)
{
    switch (Step_) {
    case TStep::VoltageZero:
    case TStep::CurrentZero:
        return ConfirmZero(target);
    case TStep::VoltageSpan:
    case TStep::CurrentSpan:
        return ConfirmSpan(target, typed, decimalSeparator);
    case TStep::Idle:
        break;
    }
    return {};
}

void TCalibrationProcedure::Cancel()
{
    // Without this check, pressing cancel with nothing running would log a cancellation.
    if (Step_ == TStep::Idle)
        return;
    LogEnd(Translate("CalibrationProcedure", Cancelled));
    Step_ = TStep::Idle;
}

TCalibrationProcedure::TResult TCalibrationProcedure::ConfirmZero(const TModuleTarget &target)
{
    TResult failure;
    const auto reading = TakeRawReading(target, failure);
    // TakeRawReading has already logged the failure and returned the procedure to Idle, so its
    // result is only passed on.
    if (!reading)
        return failure;
    if (TakeZero(Work_, *reading) == TMeasurement::Bad)
        return Abandon(TOutcome::BadMeasurement, Translate("CalibrationProcedure", BadMeasurement),
                       Translate("CalibrationProcedure", BadMeasurement));
    // Read before Step_ changes, then used for both the instruction and the next step, so the two
    // agree.
    const bool current = Current();
    Log(current ? Translate("CalibrationProcedure", ApplyCurrent)
                : Translate("CalibrationProcedure", ApplyVoltage));
    Status(" ");
    Step_ = current ? TStep::CurrentSpan : TStep::VoltageSpan;
    return {TOutcome::Advanced};
}

TCalibrationProcedure::TResult
TCalibrationProcedure::ConfirmSpan(const TModuleTarget &target, std::string_view typed, char decimalSeparator)
{
    const bool current = Current();
    const std::string outOfBounds = current ? Translate("CalibrationProcedure", CurrentOutOfBounds)
                                            : Translate("CalibrationProcedure", VoltageOutOfBounds);
    // The typed value is checked before any module traffic, so a typing error costs no reading. It
    // still ends the calibration, and the zero has to be taken again.
    const auto applied = ParseTypedValue(typed, decimalSeparator);
    if (!applied)
        return Abandon(TOutcome::NotANumber, outOfBounds,
                       outOfBounds + Translate("CalibrationProcedure", MindTheSeparator));
    const double lowest = current ? LowestMilliamperes : LowestVolts;
    const double highest = current ? HighestMilliamperes : HighestVolts;
    // Both limits are themselves accepted: 0.5 V passes and 0.4 V is refused, 25 mA passes and
    // 25.1 mA is refused.
    if (*applied < lowest || *applied > highest)
        return Abandon(TOutcome::OutOfBounds, outOfBounds, outOfBounds);
    TResult failure;
    const auto reading = TakeRawReading(target, failure);
    if (!reading)
        return failure;
    // Asked after the reading, which includes a settling wait during which the front may have
    // stopped, and before anything is computed or written. The step stays at span.
    if (View.Stopped && View.Stopped())
        return {TOutcome::Stopped};
    // Combines the zero kept in Work_ with this reading and the applied value; the record must
    // come out good before it is written below.
    if (ComputeSpan(Work_, Range_, *applied, *reading) == TMeasurement::Bad)
        return Abandon(TOutcome::BadMeasurement, Translate("CalibrationProcedure", BadMeasurement),
                       Translate("CalibrationProcedure", BadMeasurement));

    Status(Translate("CalibrationProcedure", WritingRecord));
    const TRecordWrite written = WriteCalibrationRecord(target, Input_, Range_, Work_.Record);
    switch (written.Outcome) {
    case TRecordWrite::TOutcome::LinkError:
        // The span step stays: the next confirmation measures and writes the whole record again.
        return LinkFailure(target, written.ErrorCode);
    case TRecordWrite::TOutcome::VerifyMismatch:
        // The module may now hold a record that differs from the computed one, so this ends the
        // calibration instead of leaving the span step open.
        return Abandon(TOutcome::VerifyMismatch, Translate("CalibrationProcedure", MemoryWriteError),
                       Translate("CalibrationProcedure", MemoryWriteError));
    case TRecordWrite::TOutcome::Written:
        break;
    }
    // Finishes through LogEnd and not Cancel, which would log the calibration as cancelled.
    LogEnd(Translate("CalibrationProcedure", Calibrated));
    Status(" ");
    Step_ = TStep::Idle;
    return {TOutcome::Calibrated};
}

// Needs no calibration in progress and changes no state. On a link error only the code is set, and
// value and decimals stay zero.
TCalibrationProcedure::TLiveReading TCalibrationProcedure::LiveReading(const TModuleTarget &target,
                                                                       std::uint8_t input, std::uint8_t range)
{
    const TModuleReply reply = RequestModule(
        target, Command::ReadValue, static_cast<std::uint8_t>(ValueParameter::FirstAnalogInput + input));
    if (reply.ErrorCode != 0)
        return {reply.ErrorCode};
    float value =
        static_cast<float>(DecodeModuleNumber(reply.Data[0], reply.Data[1], reply.Data[2], reply.Data[3]));
    // The low seven bits of the last byte give the number of decimals, capped at six; the top bit
    // is masked off because it is not part of the count.
    int decimals = std::min(reply.Data[3] & 0x7F, MostLiveDecimals);
    // The module reports a current in amperes.
    if (range == RangeCode::MilliAmps20) {
        // A reading of 0.012345 A with 6 decimals becomes 12.345 mA with 3.
        value *= 1000.0f;
        decimals = decimals >= MilliampereDecimalShift ? decimals - MilliampereDecimalShift
                                                       : MilliampereDecimalShift;
    }
    return {0, value, decimals};
}

// On failure this ends the calibration itself and fills `failure`; on success `failure` is left
// untouched.
std::optional<double> TCalibrationProcedure::TakeRawReading(const TModuleTarget &target, TResult &failure)
{
    const TRawReading raw = ReadRawInput(target, Input_, ReadingWait);
    if (raw.ErrorCode == 0)
        return raw.Reading;
    const std::string text = LinkErrorString(target.Kind, raw.ErrorCode);
    Status(" " + text);
    failure = Abandon(TOutcome::LinkError, text, text);
    // Abandon returns an error code of zero, so the real one is put in afterwards.
    failure.ErrorCode = raw.ErrorCode;
    return std::nullopt;
}

TCalibrationProcedure::TResult TCalibrationProcedure::Abandon(TOutcome outcome, const std::string &why,
                                                              const std::string &logged)
{
    // The reason is logged first so that it stands above the cancellation block. Cancel then sets
    // the step to Idle.
    Log(logged);
    Cancel();
    return {outcome, 0, why};
}

// Only sets the status and builds the result, with no log line and no change of step. After a
// failed Start the procedure is therefore still idle, and after a failed record write it still
// waits in the span step.
TCalibrationProcedure::TResult TCalibrationProcedure::LinkFailure(const TModuleTarget &target,
                                                                  std::uint8_t errorCode)
{
    const std::string text = LinkErrorString(target.Kind, errorCode);
    Status(" " + text);
    return {TOutcome::LinkError, errorCode, text};
}

void TCalibrationProcedure::LogEnd(const std::string &result)
{
    Log("");
    Log(result);
    Log("");
    Log(Rule + ' ');
    Log("");
    // The closing block ends with the same instruction Reset logs, so the log is ready for the
    // next calibration.
    Log(Translate("CalibrationProcedure", ChooseAndStart));
}

// Answers from the step, not from Range_, so it is false in Idle even if the last calibration was
// of a current.
bool TCalibrationProcedure::Current() const
{
    return Step_ == TStep::CurrentZero || Step_ == TStep::CurrentSpan;
}

void TCalibrationProcedure::Log(const std::string &line) const
{
    // Calling an empty std::function throws, so a front that wants no log can leave it out. Status
    // does the same.
    if (View.Log)
        View.Log(line);
}

void TCalibrationProcedure::Status(const std::string &text) const
{
    if (View.Status)
        View.Status(text);
}
