#pragma once

#include "module/WordExchange.h"
#include "ui/common/LinkPolling.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The reading of a word window, repeated on the link's thread: a reading goes to the window only
// when it would show something else than the last one did.
class TWordPolling {
public:
    TLinkPolling::TRead Read(std::function<TWordRead()> read, std::function<void(const TWordRead &)> show);
    // The window shows something of its own: the next reading is shown whatever it is. Copies
    // share the state, for a job's work to ask for it on the link's thread.
    void ShowNextReading() const { State->ShowNext = true; }

private:
    struct TState {
        std::atomic<bool> ShowNext = true;
        std::optional<TWordRead> Last; // only on the link's thread
    };
    std::shared_ptr<TState> State = std::make_shared<TState>();
};
