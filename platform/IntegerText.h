#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The integer conversion of every number the user types: leading blanks are skipped, then
// either an optional sign and decimal digits, or hexadecimal digits after "$", "x" or "0x"
// (no sign). Anything else, a trailing blank included, and values outside the signed 32-bit
// range give no value.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// A whole number within the bounds, decimal or hexadecimal after "0x".
std::optional<std::int64_t> ParseNumber(const std::string &text, std::int64_t minimum, std::int64_t maximum);
// "1,2,5-9": numbers and ranges within the bounds, in the order given, each once.
std::optional<std::vector<int>> ParseNumberList(const std::string &text, int minimum, int maximum);
