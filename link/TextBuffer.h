#pragma once

#include "abi/DriverAbi.h"

#include <array>
#include <cstdint>
#include <string>

// How every text crosses the driver boundary: one Windows-1250 code per entry.
using TTextBuffer = std::array<std::int32_t, KV_TEXT_BUFFER_ENTRIES>;

// Reads entries 0..99 (a zero at entry 0 is skipped, from entry 1 on a zero ends the text)
// and returns UTF-8.
std::string TextFromBuffer(const TTextBuffer &buffer);

// Writes UTF-8 text from entry 1 on, at most 99 characters, entry 0 and the rest of 0..99 zero.
std::int32_t TextToBuffer(const std::string &text, TTextBuffer &buffer);
