#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

// Log lines of one kind at most once a minute: the first at once, the others counted and told
// with the next line of the kind or by Flush once the minute is over, so that a flood of
// refusals costs a line a minute. Safe from any thread.
class TThrottledLog {
public:
    using Steady = std::chrono::steady_clock;

    explicit TThrottledLog(std::function<void(const std::string &)> write);

    void Note(const std::string &kind, const std::string &text, Steady::time_point now);
    // The counts of the kinds whose minute is over.
    void Flush(Steady::time_point now);

private:
    struct TKind {
        Steady::time_point Next;
        std::uint64_t Untold = 0;
    };

    static std::string UntoldText(const std::string &kind, std::uint64_t untold);

    std::function<void(const std::string &)> Write;
    std::mutex Mutex;
    std::map<std::string, TKind> Kinds;
};
