#pragma once

#include <chrono>

// When an offline module is asked again: after a pause that doubles with every try left
// unanswered, from the first pause up to the longest; an answer ends it. A module that does not
// answer then costs its bus one attempt per pause instead of its attempts at every tick.
class TPollBackoff {
public:
    using Clock = std::chrono::steady_clock;

    explicit TPollBackoff(Clock::duration longest);

    bool Active() const { return Pause != Clock::duration::zero(); }
    // Not active, or its pause is over.
    bool Due(Clock::time_point now) const { return !Active() || now >= Next; }
    // The module failed again: the first pause, or the last one doubled up to the longest.
    void Unanswered(Clock::time_point now);
    void Answered() { Pause = Clock::duration::zero(); }
    Clock::duration CurrentPause() const { return Pause; }

private:
    Clock::duration Longest;
    Clock::duration Pause = Clock::duration::zero();
    Clock::time_point Next{};
};
