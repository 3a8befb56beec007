/*
 * Works out the pause after an unanswered try: with a longest of 5 seconds, 1, 2, 4, 5, 5.
 */
#include "gate/PollBackoff.h"

#include <algorithm>

namespace {
constexpr std::chrono::seconds FirstPause{1};
}

TPollBackoff::TPollBackoff(Clock::duration longest) : Longest(longest) {}

void TPollBackoff::Unanswered(Clock::time_point now)
{
    // The limit holds for the first pause too, when the longest is below one second.
    Pause = std::min(Longest, Active() ? Pause * 2 : Clock::duration(FirstPause));
    Next = now + Pause;
}
