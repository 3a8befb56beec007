#pragma once

#include "core/TData.h"

#include <array>
#include <cstdint>

// The link and bus address a request goes to.
struct TModuleTarget {
    std::uint8_t Kind;
    std::int32_t Handle;
    std::uint8_t Address;
};

TModuleTarget TargetOf(const TData &data);

// What one exchange gives back: error code 0 = success, then the status byte and D1..D4.
struct TModuleReply {
    std::uint8_t ErrorCode = 0;
    std::uint8_t Status = 0;
    std::array<std::uint8_t, 4> Data{};

    // D1..D4 as one word, D1 least significant.
    std::uint32_t Word() const;
};

// One exchange with the target module. With handle 0 nothing is sent, and the reply is the
// request's own status byte and data with error code 0.
TModuleReply RequestModule(const TModuleTarget &target, std::uint8_t command, std::uint8_t parameter,
                           std::array<std::uint8_t, 4> data = {}, std::uint8_t status = 0);
