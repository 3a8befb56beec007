#pragma once

#include "calibration/CalibrationArithmetic.h"
#include "calibration/CalibrationOffer.h"
#include "calibration/RawInput.h"
#include "module/ModuleExchange.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The guided two-point calibration of one analog input in one range, driven by the calibration
// window and by kvctl alike: its steps, the bounds of the typed value, what each model offers,
// the module traffic, and the log and status texts that go with each step.
//
// The input and range are fixed at Start: the zero reading, the span reading and the stored
// record all belong to them, whatever the front selects meanwhile.
class TCalibrationProcedure {
public:
    enum class TStep : std::uint8_t {
        Idle = 0,
        VoltageZero = 1,
        VoltageSpan = 2,
        CurrentZero = 11,
        CurrentSpan = 12
    };

    enum class TOutcome {
        Ignored,         // the press means nothing in this step
        Advanced,        // the next step waits for its confirmation
        Calibrated,      // every byte of the record read back equal
        InputOutOfRange, // at Start; nothing sent
        LinkError,       // ErrorCode; a failed reading ends the calibration, a failed start or
                         // record write leaves the step as it was
        VerifyMismatch,  // of the range at Start, or of a record byte
        BadMeasurement,
        NotANumber,
        OutOfBounds,
        Stopped, // the front stopped after the span reading: nothing written, the step stays
    };

    struct TResult {
        TOutcome Outcome = TOutcome::Ignored;
        std::uint8_t ErrorCode = 0; // with LinkError
        std::string Message;        // what went wrong, in a sentence of its own (UTF-8)
    };

    // Where a front shows what the procedure says, and whether it still wants the record written
    // once the span reading is in; each may be left empty.
    struct TView {
        std::function<void(const std::string &line)> Log;    // instructions and results, line by line
        std::function<void(const std::string &text)> Status; // short states, each beginning with a blank
        std::function<bool()> Stopped;
    };

    // Idle, for no module yet; nothing is logged before Reset.
    explicit TCalibrationProcedure(TView view = {});

    // Idle again, for the identified module ("" while there is none); logs the first instruction.
    void Reset(const std::string &moduleName);

    // "Kalibrace": writes the range into the module's settings, where it stays whatever follows,
    // and enters the zero step. The chosen range is overruled on a model that measures current
    // only. Ignored outside the idle step.
    TResult Start(const TModuleTarget &target, int input, int chosenRange);
    // "Potvrzení": takes the zero reading, or the span reading with the typed value and stores
    // the record. Ignored in the idle step.
    TResult Confirm(const TModuleTarget &target, std::string_view typed, char decimalSeparator);
    // "Zrušit": ends a calibration in progress; nothing is sent.
    void Cancel();

    // The calibrated reading of an input as the window shows it: in milliamperes, with three
    // places fewer, once the current range (Range()) has been started.
    struct TLiveReading {
        std::uint8_t ErrorCode = 0;
        float Value = 0.0f;
        int Decimals = 0;
    };
    static TLiveReading LiveReading(const TModuleTarget &target, std::uint8_t input, std::uint8_t range);

    // A typed value: a decimal number with the given separator.
    static std::optional<double> ParseTypedValue(std::string_view typed, char decimalSeparator);
    // The range in the log's header, nine characters: " (0-10V) ".
    static std::string RangeLabel(std::uint8_t rangeCode);

    // How the settling time before each raw reading is waited; tests make it return at once.
    void SetReadingWait(TWait wait);

    TStep Step() const { return Step_; }
    const std::string &Model() const { return Model_; }
    const TCalibrationOffer &Offer() const { return Offer_; }
    std::uint8_t Input() const { return Input_; }
    std::uint8_t Range() const { return Range_; }
    const TCalibrationWork &Work() const { return Work_; }

private:
    TResult ConfirmZero(const TModuleTarget &target);
    TResult ConfirmSpan(const TModuleTarget &target, std::string_view typed, char decimalSeparator);
    // Ends the calibration with the line, then the cancellation block.
    TResult Abandon(TOutcome outcome, const std::string &why, const std::string &logged);
    TResult LinkFailure(const TModuleTarget &target, std::uint8_t errorCode);
    std::optional<double> TakeRawReading(const TModuleTarget &target, TResult &failure);
    void LogEnd(const std::string &result);
    void Log(const std::string &line) const;
    void Status(const std::string &text) const;
    bool Current() const;

    TView View;
    TWait ReadingWait = SleepFor;
    TStep Step_ = TStep::Idle;
    std::string Model_;
    TCalibrationOffer Offer_;
    std::uint8_t Input_ = 0;
    std::uint8_t Range_ = 0;
    TCalibrationWork Work_;
};
