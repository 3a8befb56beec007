/*
 * Holds the newest set of each module in Pending, between the broker's thread, which calls
 * Arrived, and the bus thread, which waits in WaitUntil and then calls Expire and TakeFresh. Both
 * of these split Pending by the same deadline test and erase what they take, so no set is taken
 * twice. Mutex guards Pending and News.
 */
#include "gate/DoutCommands.h"

#include "gate/Payloads.h"

#include <algorithm>

const char *DoutReasonName(TDoutReason reason)
{
    switch (reason) {
    case TDoutReason::Written:
        return "written";
    case TDoutReason::NotListed:
        return "not listed";
    case TDoutReason::Retained:
        return "retained";
    case TDoutReason::Expired:
        return "expired";
    case TDoutReason::Superseded:
        return "superseded";
    case TDoutReason::Malformed:
        return "malformed";
    case TDoutReason::Link:
        return "link";
    case TDoutReason::Module:
        return "module";
    }
    return "link";
}

TDoutCommands::TDoutCommands(std::vector<std::uint8_t> writable, Steady::duration deadline)
    : Writable(std::move(writable)), Deadline(deadline)
{
}

std::optional<TDoutAnswer> TDoutCommands::Arrived(const std::string &module, std::string_view payload,
                                                  bool retained, Steady::time_point now)
{
    // Refused before anything of it is copied or parsed.
    const auto word =
        payload.size() <= DoutSetSizeLimit ? ParseDoutRequest(std::string(payload)) : std::nullopt;
    // Compared as decimal text, so the level 07 does not name module 7.
    const auto address = std::find_if(Writable.begin(), Writable.end(),
                                      [&](std::uint8_t a) { return std::to_string(a) == module; });
    if (address == Writable.end())
        return TDoutAnswer{module, word, TDoutReason::NotListed, 0};
    if (retained)
        return TDoutAnswer{module, word, TDoutReason::Retained, 0};
    if (!word)
        return TDoutAnswer{module, std::nullopt, TDoutReason::Malformed, 0};
    std::optional<TDoutAnswer> replaced;
    {
        const std::lock_guard lock(Mutex);
        // try_emplace leaves an existing entry alone, so the older word is still there for the
        // Superseded answer.
        const auto [pending, fresh] = Pending.try_emplace(*address, TPending{*word, now});
        if (!fresh) {
            replaced = TDoutAnswer{module, pending->second.Word, TDoutReason::Superseded, 0};
            pending->second = {*word, now};
        }
        News = true;
    }
    Waiting.notify_one();
    return replaced;
}

std::vector<TDoutAnswer> TDoutCommands::Expire(Steady::time_point now)
{
    std::vector<TDoutAnswer> expired;
    const std::lock_guard lock(Mutex);
    for (auto it = Pending.begin(); it != Pending.end();) {
        // With a deadline of 500 ms, a set aged 499 ms stays and one aged 500 ms expires.
        if (now - it->second.Arrived < Deadline) {
            ++it;
            continue;
        }
        expired.push_back({std::to_string(it->first), it->second.Word, TDoutReason::Expired, 0});
        it = Pending.erase(it);
    }
    return expired;
}

std::vector<TDoutSet> TDoutCommands::TakeFresh(Steady::time_point now)
{
    std::vector<TDoutSet> fresh;
    {
        const std::lock_guard lock(Mutex);
        for (auto it = Pending.begin(); it != Pending.end();) {
            if (now - it->second.Arrived < Deadline) {
                fresh.push_back({it->first, it->second.Word, it->second.Arrived});
                it = Pending.erase(it);
            } else {
                // Left in place for Expire, which gives it its answer.
                ++it;
            }
        }
    }
    // The map is ordered by address, so the order of arrival has to be restored.
    std::sort(fresh.begin(), fresh.end(),
              [](const TDoutSet &a, const TDoutSet &b) { return a.Arrived < b.Arrived; });
    return fresh;
}

void TDoutCommands::WaitUntil(Steady::time_point until, const std::atomic<bool> &stop)
{
    std::unique_lock lock(Mutex);
    // Wakes the bus thread in time to expire the oldest set.
    for (const auto &[address, pending] : Pending)
        until = std::min(until, pending.Arrived + Deadline);
    // A set that came before the wait has left News true, so the wait ends at once.
    Waiting.wait_until(lock, until, [&] { return stop.load() || News; });
    News = false;
}
