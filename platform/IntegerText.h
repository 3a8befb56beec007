#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The integer conversion of every number the user types: leading blanks are skipped, then
// either an optional sign and decimal digits, or hexadecimal digits after "$", "x" or "0x"
// (no sign). Anything else, a trailing blank included, and values outside the signed 32-bit
// range give no value.
std::optional<std::int32_t> ParseInteger(std::string_view text);
