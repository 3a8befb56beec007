/*
 * Reads the analog inputs of a module once and turns the readings into the texts a window shows. A
 * tick first reads the range of each input until all are known, which settles the units, then the
 * values, through one set of working bytes that every exchange overwrites. Polling is paused
 * before the first exchange, and every return after that goes through end or stop, which resume
 * it. The units stay in the caller's state between ticks.
 */
#include "module/AnalogMonitorTick.h"

#include "link/LinkErrorString.h"
#include "link/ModuleNumber.h"
#include "module/LinkReady.h"
#include "module/ModelRules.h"
#include "module/ModuleExchange.h"
#include "module/ValueText.h"
#include "platform/Translate.h"

namespace {

constexpr int ShortModelInputs = 4;
constexpr std::uint8_t PlacesMask = 0x7F;
constexpr int MilliampDecimals = 3;
constexpr float MilliampsPerAmp = 1000.0f;
const std::string Volts = "V";
const std::string Milliamps = "mA";
const std::string AbsentInputText = "---      ";

// The status and data bytes that every request of a tick sends and every reply overwrites.
struct TWorkingBytes {
    std::uint8_t Status = 0;
    std::array<std::uint8_t, 4> Data{};

    void Exchange(const TModuleTarget &target, std::uint8_t command, std::uint8_t parameter,
                  std::uint8_t &errorCode)
    {
        const TModuleReply reply = RequestModule(target, command, parameter, Data, Status);
        // The reply's bytes are taken over after a failure too; the caller has to look at the
        // error code first.
        errorCode = reply.ErrorCode;
        Status = reply.Status;
        Data = reply.Data;
    }
};

void Run(const std::function<void()> &hook)
{
    if (hook)
        hook();
}

} // namespace

int AnalogInputCountOf(const std::string &moduleName)
{
    return HasFourAnalogInputs(ModelOf(moduleName)) ? ShortModelInputs : AnalogInputCount;
}

TAnalogTickResult AnalogMonitorTick(const TData *data, TAnalogMonitorState &state, char decimalSeparator,
                                    const TAnalogMonitorHooks &hooks)
{
    TAnalogTickResult result;
    if (data == nullptr)
        return result;
    if (!LinkReady(data)) {
        result.Outcome = TAnalogTickOutcome::NoLink;
        result.StatusText = Translate("LinkReady", MissingLinkText);
        return result;
    }
    Run(hooks.PausePolling);
    // Taken once, so that the whole tick talks to the same link.
    const TModuleTarget target{data->InterfaceKind, data->LinkHandle, state.ModuleAddress};
    const int count = AnalogInputCountOf(data->ModuleName);
    TWorkingBytes bytes;
    std::uint8_t errorCode = 0;
    std::string driverText; // of the last exchange

    // Before each request: whether the window still wants it.
    const auto stopBeforeRequest = [&] { return hooks.StopRequested && hooks.StopRequested(); };
    const auto exchange = [&](std::uint8_t command, std::uint8_t parameter) {
        bytes.Exchange(target, command, parameter, errorCode);
        driverText = LinkErrorString(target.Kind, errorCode);
        return errorCode == 0;
    };
    // Serves success as well as failure: a completed tick shows the driver's text for code 0.
    const auto end = [&](TAnalogTickOutcome outcome) {
        result.Outcome = outcome;
        result.StatusText = " " + driverText;
        result.ErrorCode = errorCode;
        Run(hooks.ResumePolling);
        return result;
    };
    // Leaves the outcome at NoData and the status text empty.
    const auto stop = [&] {
        Run(hooks.ResumePolling);
        return result;
    };

    // Nothing here clears UnitsKnown again, so a range changed while the state lives is noticed
    // only once the caller resets it.
    if (!state.UnitsKnown) {
        for (int n = 0; n < count; ++n) {
            const auto address = SettingsAddress::AinRange(n);
            // The address goes out twice, for input 3 as the bytes 3, 3, 0, 0; the range code
            // comes back in the third byte.
            bytes = {0, {address, address, 0, 0}};
            if (stopBeforeRequest())
                return stop();
            if (!exchange(Command::ReadConfigByte, MemoryBlock::Settings))
                return end(TAnalogTickOutcome::LinkError);
            state.UnitTexts[n] = bytes.Data[2] == RangeCode::MilliAmps20 ? Milliamps : Volts;
        }
        state.UnitsKnown = true;
    }

    // Moved into the result only when every input was read, so a failing tick leaves ValueTexts
    // empty.
    std::array<std::string, AnalogInputCount> texts;
    for (int n = 0; n < count; ++n) {
        if (stopBeforeRequest())
            return stop();
        // The bytes go out as the previous exchange left them.
        if (!exchange(Command::ReadValue, static_cast<std::uint8_t>(ValueParameter::FirstAnalogInput + n)))
            return end(TAnalogTickOutcome::LinkError);
        // For example the bytes D2, 04, 00 and 03 (hexadecimal) are 1234 with three places, 1.234.
        float value = static_cast<float>(
            DecodeModuleNumber(bytes.Data[0], bytes.Data[1], bytes.Data[2], bytes.Data[3]));
        int decimals = bytes.Data[3] & PlacesMask;
        // The module reports a current in amperes; it is shown in milliamperes.
        if (state.UnitTexts[n] == Milliamps) {
            // 12345 with six places is 0.012345 A and becomes 12.345 mA; the module's place count
            // belongs to the ampere value, so a fixed one replaces it.
            value = value * MilliampsPerAmp;
            decimals = MilliampDecimals;
        }
        texts[n] = ValueText(value, decimals, decimalSeparator) + " " + state.UnitTexts[n];
        result.Values[n] = value;
        result.Decimals[n] = static_cast<std::uint8_t>(decimals);
    }
    for (int n = count; n < AnalogInputCount; ++n)
        texts[n] = AbsentInputText;
    result.ValueTexts = std::move(texts);
    result.InputCount = count;
    return end(TAnalogTickOutcome::Completed);
}
