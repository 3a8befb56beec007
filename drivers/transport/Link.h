#pragma once

#include "drivers/protocol/KvMessage.h"

#include <cstdint>

// What SetConfig sets; the values are checked before a link sees them.
struct LinkSettings {
    std::int32_t Baud = 9600;
    std::int32_t TimeoutMs = 500;
    std::int32_t Attempts = 2;   // SetConfig's fourth argument
    std::int32_t ParityCode = 0; // 0 none, 1 even, 2 odd
};

// One open transport to the bus. Exchange makes one attempt; retrying is the caller's.
class Link {
public:
    virtual ~Link() = default;
    virtual std::int32_t Configure(const LinkSettings &settings) = 0;
    // On Ok the reply holds the module's answer to the request.
    virtual std::int32_t Exchange(const KvMessage &request, KvMessage &reply) = 0;
};
