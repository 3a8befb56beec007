#include "platform/IntegerText.h"

#include <algorithm>
#include <limits>
#include <sstream>

namespace {

std::optional<int> DigitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    if (value < 0) {
        return std::nullopt;
    }
    return value;
}

// The limits passed in fit 32 bits, so adding one more digit before the comparison cannot overflow
// 64 bits.
std::optional<std::int64_t> ParseDigits(std::string_view digits, int base, std::int64_t limit)
{
    if (digits.empty()) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    for (char c : digits) {
        const auto digit = DigitValue(c, base);
        if (!digit) {
            return std::nullopt;
        }
        magnitude = magnitude * base + *digit;
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    return magnitude;
}

// Sets prefixLength only when it returns true: 1 for "$1F" or "x1F", 2 for "0x1F", leaving "1F"
// each time.
bool StartsWithHexPrefix(std::string_view text, std::size_t &prefixLength)
{
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
        prefixLength = 1;
        return true;
    }
    if (text.starts_with("0x") || text.starts_with("0X")) {
        prefixLength = 2;
        return true;
    }
    return false;
}

} // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text)
{
    // Only spaces are skipped; a leading tab stays and fails as a digit.
    const auto start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    text.remove_prefix(start);

    std::size_t prefixLength = 0;
    if (StartsWithHexPrefix(text, prefixLength)) {
        // Hexadecimal gives the 32-bit pattern, so $FFFFFFFF is -1.
        const auto pattern = ParseDigits(text.substr(prefixLength), 16, std::numeric_limits<std::uint32_t>::max());
        if (!pattern) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(*pattern));
    }
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) {
        text.remove_prefix(1);
    }
    // The magnitude of INT32_MIN is one more than INT32_MAX.
    const auto magnitude =
        ParseDigits(text, 10, std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0));
    if (!magnitude) {
        return std::nullopt;
    }
    // The negation is done in 64 bits, where 2147483648 still fits, and narrowed afterwards.
    return static_cast<std::int32_t>(negative ? -*magnitude : *magnitude);
}

std::optional<std::int64_t> ParseNumber(const std::string &text, std::int64_t minimum, std::int64_t maximum)
{
    if (text.empty() || text.front() == ' ')
        return std::nullopt;
    const auto value = ParseInteger(text);
    if (!value || *value < minimum || *value > maximum)
        return std::nullopt;
    return *value;
}

std::optional<std::vector<int>> ParseNumberList(const std::string &text, int minimum, int maximum)
{
    std::vector<int> numbers;
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        const auto dash = item.find('-', 1);
        const auto first = ParseNumber(item.substr(0, dash), minimum, maximum);
        const auto last =
            dash == std::string::npos ? first : ParseNumber(item.substr(dash + 1), minimum, maximum);
        if (!first || !last || *last < *first)
            return std::nullopt;
        for (auto number = *first; number <= *last; ++number) {
            if (std::find(numbers.begin(), numbers.end(), number) == numbers.end())
                numbers.push_back(static_cast<int>(number));
        }
    }
    if (numbers.empty() || text.back() == ',')
        return std::nullopt;
    return numbers;
}
