#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace kvsim {

using SimClock = std::chrono::steady_clock;

// Bits that change on their own, once every period.
struct PeriodicBits {
    std::uint32_t Bits = 0;
    std::chrono::milliseconds Period{0};
};

// The levels of the 32 digital inputs over time, counted from the start of the script: the
// words of the pattern, each held for one step and begun again after the last, with groups of
// bits that flip every period of their own.
struct InputScript {
    std::vector<std::uint32_t> Pattern{0};
    std::chrono::milliseconds Step{0};
    std::vector<PeriodicBits> Toggles;

    std::uint32_t LevelsAt(SimClock::duration elapsed) const;
};

// Bits raised again every period, counted from the start: a fault that keeps coming back
// after it has been cleared.
class RecurringBits {
public:
    RecurringBits(PeriodicBits bits, SimClock::time_point start);
    // The bits, when at least one period has ended since the last call; otherwise 0.
    std::uint32_t Due(SimClock::time_point now);

private:
    PeriodicBits bits_;
    SimClock::time_point start_;
    std::int64_t periodsSeen_ = 0;
};

} // namespace kvsim
