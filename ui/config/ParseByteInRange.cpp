/*
 * Parses text and checks it against the bounds before narrowing, so with 0..255 the number 256
 * gives nullopt instead of wrapping to 0.
 */
#include "ui/config/ParseByteInRange.h"

#include "platform/IntegerText.h"

std::optional<std::uint8_t> ParseByteInRange(std::string_view text, std::int32_t lo, std::int32_t hi)
{
    const auto value = ParseInteger(text);
    if (!value || *value < lo || *value > hi) {
        return std::nullopt;
    }
    // Lossless as long as lo..hi itself lies within 0..255.
    return static_cast<std::uint8_t>(*value);
}
