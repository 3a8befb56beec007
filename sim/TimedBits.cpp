/*
 * Works out bit levels from elapsed time alone, so a late or repeated query of a script gives the
 * same result; RecurringBits adds one counter, the periods already reported.
 */
#include "sim/TimedBits.h"

namespace kvsim {

std::uint32_t InputScript::LevelsAt(SimClock::duration elapsed) const
{
    std::uint32_t levels = Pattern.empty() ? 0 : Pattern.front();
    if (Pattern.size() > 1 && Step.count() > 0)
        levels = Pattern[static_cast<std::size_t>(elapsed / Step) % Pattern.size()];
    for (const PeriodicBits &toggle : Toggles) {
        // Odd periods are flipped: with 100 ms, from 100 up to 200 ms.
        if (toggle.Period.count() > 0 && (elapsed / toggle.Period) % 2 == 1)
            levels ^= toggle.Bits;
    }
    return levels;
}

RecurringBits::RecurringBits(PeriodicBits bits, SimClock::time_point start) : bits_(bits), start_(start) {}

std::uint32_t RecurringBits::Due(SimClock::time_point now)
{
    if (bits_.Period.count() <= 0 || now < start_)
        return 0;
    const std::int64_t periods = (now - start_) / bits_.Period;
    if (periods <= periodsSeen_)
        return 0;
    // Missed periods merge into one report: jumping from 2 to 5 raises the bits once.
    periodsSeen_ = periods;
    return bits_.Bits;
}

} // namespace kvsim
