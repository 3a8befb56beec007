#pragma once

#include "link/LinkBinding.h"

#include <cstdint>

// One request/reply exchange with a module. On error code 0 the status byte and D1..D4 hold
// the reply; otherwise they are 0. With handle 0 nothing is sent and nothing is written.
void ModuleRequest(std::uint8_t kind, std::int32_t handle, std::uint8_t address, std::uint8_t command,
                   std::uint8_t parameter, std::uint8_t &status, std::uint8_t &d1, std::uint8_t &d2,
                   std::uint8_t &d3, std::uint8_t &d4, std::uint8_t &errorCode, TReplyBuffer &reply);
