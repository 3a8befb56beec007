#pragma once

#include "module/ModuleExchange.h"
#include "ui/common/LinkPolling.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The calibration window's live reading, repeated on the link's thread: it reads the input and in
// the unit the window chose last, and goes to the window only when it would show something else
// than the last one did. Copies share the state, for a step's job to set the range on the link's
// thread before the next reading.
class TLiveReadingPolling {
public:
    struct TShown {
        bool Good = false;
        std::string Text; // the value, or the status line of the link's error
        bool operator==(const TShown &) const = default;
    };

    TLinkPolling::TRead Read(TModuleTarget target, char decimalSeparator,
                             std::function<void(const TShown &)> show) const;

    // Each of these has the next reading shown whatever it is, after what the window or the step
    // may have shown meanwhile.
    void SetInput(std::uint8_t input) const;
    void SetRange(std::uint8_t range) const;
    // While paused the readings ask nothing of the module.
    void Pause(bool paused) const;

private:
    struct TState {
        std::mutex Mutex;
        std::uint8_t Input = 0;
        std::uint8_t Range = 0;
        bool Paused = false;
        bool ShowNext = true;
        std::optional<TShown> Last;
    };
    template <typename Change> void Set(Change change) const;

    std::shared_ptr<TState> State = std::make_shared<TState>();
};
