#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A typed number (see ParseInteger) that lies within lo..hi, as a byte.
std::optional<std::uint8_t> ParseByteInRange(std::string_view text, std::int32_t lo, std::int32_t hi);
