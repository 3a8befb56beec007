#pragma once

#include "drivers/protocol/KvMessage.h"

#include <array>
#include <cstdint>
#include <optional>

// Whether a module repeats the memory address of a configuration read or write (commands 102
// and 103) in D1 and D2 of its reply. Nothing obliges it to, so it is learnt per module and per
// command from its replies: once a module has repeated two different addresses in replies to one
// command, a reply of its to that command that names another address is taken for a late reply
// to another request and not for the answer. A module may repeat the address in its read replies
// and answer writes with zeros; it is held to the habit only where it shows it.
class MemoryAddressEcho {
public:
    // False only for a memory reply, from a module known to repeat the address in replies to
    // the request's command, that names another address.
    bool Admits(const KvMessage &request, const KvMessage &reply) const;
    // Learns from a reply taken as the answer to the request.
    void Learn(const KvMessage &request, const KvMessage &reply);
    // Holds the module to nothing any more for the request's command, after an exchange that found
    // no reply but one that Admits turned away: a module that repeated addresses by chance is not
    // refused twice.
    void Forget(const KvMessage &request);
    void Reset();

private:
    struct Habit {
        std::optional<std::uint8_t> Repeated; // the last address repeated, while no reply broke it
        bool Known = false;
    };
    // Per module, the habit in replies to reads and to writes.
    std::array<std::array<Habit, 2>, 256> modules_{};
};
