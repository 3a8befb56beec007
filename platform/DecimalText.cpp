/*
 * Checks a typed number by hand and copies it into a plain form for std::from_chars, so the
 * process locale has no influence. The helpers share one position and one output string, each
 * moving on past what it accepts. With a comma as separator, "1,5E+3" is rewritten as "1.5e3" and
 * gives 1500.
 */
#include "platform/DecimalText.h"

#include <charconv>
#include <string>
#include <system_error>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Appends the run of digits at text[at...] to out; the number of digits taken.
std::size_t TakeDigits(std::string_view text, std::size_t &at, std::string &out)
{
    const std::size_t start = at;
    while (at < text.size() && IsDigit(text[at]))
        out += text[at++];
    return at - start;
}

void TakeSign(std::string_view text, std::size_t &at, std::string &out)
{
    // A plus is skipped without being copied, because std::from_chars rejects a leading one.
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        if (text[at] == '-')
            out += '-';
        ++at;
    }
}

} // namespace

std::optional<double> ParseDecimal(std::string_view text, char decimalSeparator)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);

    // Rewritten in the locale-free form that std::from_chars reads.
    std::string canonical;
    std::size_t at = 0;
    TakeSign(text, at, canonical);
    std::size_t digits = TakeDigits(text, at, canonical);
    if (at < text.size() && text[at] == decimalSeparator) {
        canonical += '.';
        ++at;
        digits += TakeDigits(text, at, canonical);
    }
    // Digits on either side of the separator suffice: "5," and ",5" pass, a lone "," does not.
    if (digits == 0)
        return std::nullopt;
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
        canonical += 'e';
        ++at;
        TakeSign(text, at, canonical);
        if (TakeDigits(text, at, canonical) == 0)
            return std::nullopt;
    }
    // Anything left over, such as a second separator or an inner blank, makes the whole text
    // invalid.
    if (at != text.size())
        return std::nullopt;

    double value = 0.0;
    const auto [end, error] = std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
    if (error != std::errc{} || end != canonical.data() + canonical.size())
        return std::nullopt;
    return value;
}
