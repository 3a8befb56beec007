#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace kvsim {

// A whole number, decimal or 0x.. hexadecimal, within the bounds; nothing else around it.
template <typename Number>
std::optional<Number> ParseInteger(std::string_view text, Number lowest, Number highest)
{
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    unsigned long long value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || failure != std::errc() || end != text.data() + text.size() ||
        value < static_cast<unsigned long long>(lowest) || value > static_cast<unsigned long long>(highest))
        return std::nullopt;
    return static_cast<Number>(value);
}

// A decimal number with a point; nothing else around it.
inline std::optional<double> ParseReal(std::string_view text)
{
    double value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || failure != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace kvsim
