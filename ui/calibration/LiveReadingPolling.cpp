/*
 * Makes the work that reads the live value on the link's thread and decides whether the window
 * needs to hear of it. Setters and readings meet in one shared state behind a mutex: a setter
 * changes it and asks for the next result to be shown, and a reading copies the settings,
 * measures, and compares its result with the last one.
 */
#include "ui/calibration/LiveReadingPolling.h"

#include "calibration/CalibrationProcedure.h"
#include "link/LinkErrorString.h"
#include "module/ValueText.h"

#include <utility>

namespace {

constexpr int LiveReadingSignificantDigits = 10;

} // namespace

TLinkPolling::TRead TLiveReadingPolling::Read(TModuleTarget target, char decimalSeparator,
                                              std::function<void(const TShown &)> show) const
{
    return [state = State, target, decimalSeparator, show = std::move(show)](const TLinkPolling::TStopped &) -> std::function<void()> {
        std::uint8_t input = 0;
        std::uint8_t range = 0;
        {
            // Held only while the settings are copied, so a setter does not wait for the exchange
            // with the module.
            const std::lock_guard lock(state->Mutex);
            if (state->Paused)
                return nullptr;
            input = state->Input;
            range = state->Range;
        }
        const auto live = TCalibrationProcedure::LiveReading(target, input, range);
        TShown shown;
        shown.Good = live.ErrorCode == 0;
        shown.Text =
            shown.Good ? ValueText(live.Value, live.Decimals, decimalSeparator, LiveReadingSignificantDigits)
                       : std::string(" ").append(LinkErrorString(target.Kind, live.ErrorCode));
        const std::lock_guard lock(state->Mutex);
        // The exchange stands first so that the request is used up by this reading even when the
        // text has changed as well.
        if (!std::exchange(state->ShowNext, false) && state->Last == shown)
            return nullptr;
        state->Last = shown;
        return [show, shown] { show(shown); };
    };
}

template <typename Change> void TLiveReadingPolling::Set(Change change) const
{
    const std::lock_guard lock(State->Mutex);
    change(*State);
    State->ShowNext = true;
}

void TLiveReadingPolling::SetInput(std::uint8_t input) const
{
    Set([input](TState &state) { state.Input = input; });
}

void TLiveReadingPolling::SetRange(std::uint8_t range) const
{
    Set([range](TState &state) { state.Range = range; });
}

void TLiveReadingPolling::Pause(bool paused) const
{
    Set([paused](TState &state) { state.Paused = paused; });
}
