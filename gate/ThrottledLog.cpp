/*
 * Keeps for each kind the time from which its next line may be written and the number of lines
 * held back until then. Note and Flush call Write with the mutex held, so Write must not call back
 * into the same log.
 */
#include "gate/ThrottledLog.h"

namespace {

constexpr std::chrono::minutes Interval{1};

} // namespace

TThrottledLog::TThrottledLog(std::function<void(const std::string &)> write) : Write(std::move(write)) {}

std::string TThrottledLog::UntoldText(const std::string &kind, std::uint64_t untold)
{
    return std::to_string(untold) + " more of " + kind + " within the last minute";
}

void TThrottledLog::Note(const std::string &kind, const std::string &text, Steady::time_point now)
{
    const std::lock_guard lock(Mutex);
    // A new kind gets now as its Next, so the test below lets its first line through at once; a
    // known kind keeps its entry.
    TKind &seen = Kinds.try_emplace(kind, TKind{now, 0}).first->second;
    if (now < seen.Next) {
        ++seen.Untold;
        return;
    }
    Write(seen.Untold == 0 ? text : text + " (and " + UntoldText(kind, seen.Untold) + ")");
    seen.Untold = 0;
    seen.Next = now + Interval;
}

void TThrottledLog::Flush(Steady::time_point now)
{
    const std::lock_guard lock(Mutex);
    for (auto &[kind, seen] : Kinds) {
        if (seen.Untold == 0 || now < seen.Next)
            continue;
        Write(UntoldText(kind, seen.Untold));
        seen.Untold = 0;
        seen.Next = now + Interval;
    }
}
