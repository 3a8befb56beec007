#include "ui/live/WordPolling.h"

namespace {

bool SameOnScreen(const TWordRead &a, const TWordRead &b)
{
    return a.Good == b.Good && a.StatusText == b.StatusText && (!a.Good || a.Word == b.Word);
}

} // namespace

TLinkPolling::TRead TWordPolling::Read(std::function<TWordRead()> read, std::function<void(const TWordRead &)> show)
{
    return [state = State, read = std::move(read), show = std::move(show)](const TLinkPolling::TStopped &) -> std::function<void()> {
        const TWordRead reading = read();
        if (!state->ShowNext.exchange(false) && state->Last && SameOnScreen(*state->Last, reading))
            return nullptr;
        state->Last = reading;
        return [show, reading] { show(reading); };
    };
}
