#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The sets of the digital outputs asked for through …/<address>/dout/set, between the broker's
// thread that receives them and the bus thread that writes them. A set is written only while
// it is fresh: never from a retained copy, at most the write deadline after it arrived, and
// only the newest of a module. Each set gets exactly one answer. At most one set is kept per
// module, as a word, so nothing a client sends makes the queue grow.

enum class TDoutReason : std::uint8_t {
    Written,
    NotListed,  // the module is not in dout writes
    Retained,   // a stored copy, not a live command
    Expired,    // not written within the write deadline
    Superseded, // a newer set for the module came before it was written
    Malformed,  // not a word, or longer than DoutSetSizeLimit
    Link,       // the exchange failed on the line (the driver's code)
    Module,     // the module refused the write (the driver's code)
};

// The fixed word of the reason in a result payload.
const char *DoutReasonName(TDoutReason reason);

// Far more than the longest word ({"v": 4294967295} with blanks).
inline constexpr std::size_t DoutSetSizeLimit = 256;

struct TDoutAnswer {
    std::string Module; // the topic level the set came on
    std::optional<std::uint32_t> Word;
    TDoutReason Reason = TDoutReason::Written;
    std::uint8_t Code = 0; // the driver's, for Link and Module
};

struct TDoutSet {
    std::uint8_t Address = 0;
    std::uint32_t Word = 0;
    std::chrono::steady_clock::time_point Arrived;
};

class TDoutCommands {
public:
    using Steady = std::chrono::steady_clock;

    TDoutCommands(std::vector<std::uint8_t> writable, Steady::duration deadline);

    // From the broker's thread. The answer due at once: the set's own refusal, or the older
    // set of the module that this one replaces.
    std::optional<TDoutAnswer> Arrived(const std::string &module, std::string_view payload, bool retained,
                                       Steady::time_point now);
    // The sets whose deadline has passed, taken and answered Expired.
    std::vector<TDoutAnswer> Expire(Steady::time_point now);
    // The fresh sets, oldest first, one per module, taken: the caller writes each that is still
    // Fresh when its turn comes and answers it.
    std::vector<TDoutSet> TakeFresh(Steady::time_point now);
    bool Fresh(const TDoutSet &set, Steady::time_point now) const { return now - set.Arrived < Deadline; }
    // Until the time, the next deadline, a set that arrived since the last wait, or stop.
    void WaitUntil(Steady::time_point until, const std::atomic<bool> &stop);

private:
    struct TPending {
        std::uint32_t Word = 0;
        Steady::time_point Arrived;
    };

    std::vector<std::uint8_t> Writable;
    Steady::duration Deadline;
    std::mutex Mutex;
    std::condition_variable Waiting;
    std::map<std::uint8_t, TPending> Pending;
    bool News = false;
};
