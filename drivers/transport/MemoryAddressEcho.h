#pragma once

#include "drivers/protocol/KvMessage.h"

#include <array>
#include <cstdint>
#include <optional>

// Whether a module repeats the memory address of a configuration read or write (commands 102
// and 103) in D1 and D2 of its reply. Nothing obliges it to, so it is learnt per module from its
// replies: once a module has repeated two different addresses, a reply of its that names another
// address is taken for a late reply to another read or write and not for the answer. A module
// that does not repeat the address is never held to it.
class MemoryAddressEcho {
public:
    // False only for a memory reply, from a module known to repeat the address, that names
    // another address.
    bool Admits(const KvMessage &request, const KvMessage &reply) const;
    // Learns from a reply taken as the answer to the request.
    void Learn(const KvMessage &request, const KvMessage &reply);
    // Holds the module to nothing any more, after an exchange that found no reply but one that
    // Admits turned away: a module that repeated addresses by chance is not refused twice.
    void Forget(std::uint8_t module);
    void Reset();

private:
    struct Habit {
        std::optional<std::uint8_t> Repeated; // the last address repeated, while no reply broke it
        bool Known = false;
    };
    std::array<Habit, 256> modules_{};
};
