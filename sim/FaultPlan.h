#pragma once

#include "drivers/protocol/KvMessage.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvsim {

enum class FaultKind {
    NoReply,        // the request goes unanswered
    BadChecksum,    // the reply's checksum is spoilt
    WrongAddress,   // the reply names the next bus address
    Noise,          // garbage bytes precede the reply
    Delay,          // the reply comes late
    StaleReply,     // UDP: the previous reply is sent again before this one
    DuplicateReply, // UDP: the reply is sent twice
    Vanish,         // the device disappears once the request is in
};

// One fault, applied to the exchanges it matches.
struct FaultRule {
    FaultKind Kind = FaultKind::NoReply;
    std::optional<std::uint8_t> Command; // only requests with this command code
    std::optional<std::uint8_t> Address; // only requests to this bus address
    int Skip = 0;                        // matching exchanges let through first
    int Count = -1;                      // exchanges affected after those; -1 = all
    std::chrono::milliseconds Delay{0};  // for FaultKind::Delay
};

// What to do to one exchange.
struct ExchangeFaults {
    bool NoReply = false;
    bool BadChecksum = false;
    bool WrongAddress = false;
    bool Noise = false;
    bool StaleReply = false;
    bool DuplicateReply = false;
    bool Vanish = false;
    std::chrono::milliseconds Delay{0};
};

// The faults asked for; consulted once per request received. Thread-safe.
class FaultPlan {
public:
    void Add(const FaultRule &rule);
    void Clear();
    ExchangeFaults Next(const KvMessage &request);

private:
    std::mutex mutex_;
    std::vector<FaultRule> rules_;
};

// "KIND[:key=value,...]" with the kinds no-reply, bad-checksum, wrong-address, noise, delay,
// stale-reply, duplicate-reply, vanish and the keys command, address, skip, count, ms.
std::optional<FaultRule> ParseFaultRule(std::string_view text, std::string &error);

} // namespace kvsim
