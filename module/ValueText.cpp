/*
 * Formats a double by decimal digit strings instead of floating-point arithmetic, so rounding
 * works on the exact stored value. ValueText expands the number with ExactDecimal, cuts it with
 * RoundToDigits and lays the digits out around the separator. When too many digits would stand
 * before the separator, ScientificText rounds the exact digits again and writes the exponent form.
 */
#include "module/ValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int MaxDecimals = 18;

// The exact decimal digits of a positive finite value: value = 0.Digits × 10^Exponent.
struct TDecimal {
    std::string Digits;
    int Exponent = 0;
};

TDecimal ExactDecimal(double magnitude)
{
    // glibc prints the exact binary value; 60 digits cover every double that can be shown here.
    char text[96];
    std::snprintf(text, sizeof text, "%.60e", magnitude);
    const std::string printed(text);
    const auto e = printed.find('e');
    TDecimal decimal;
    // Joins the digits on both sides of the one-character point: 12.5 prints as 1.25000...e+01 and
    // becomes Digits "125000..." with Exponent 2.
    decimal.Digits = printed.substr(0, 1) + printed.substr(2, e - 2);
    decimal.Exponent = std::stoi(printed.substr(e + 1)) + 1;
    return decimal;
}

// Keeps `kept` leading digits, rounding half away from zero; may grow by one digit.
TDecimal RoundToDigits(const TDecimal &exact, int kept)
{
    TDecimal rounded{"", exact.Exponent};
    // The rounding place lies above the first digit's neighbour, so the value is below a tenth of
    // a unit there and becomes zero.
    if (kept < 0)
        return {"", 0};
    // The first digit alone decides: 0.06 at one place has Exponent -1 and turns into "1" with
    // Exponent 0, which is 0.1, while 0.04 turns into zero.
    if (kept == 0)
        return exact.Digits[0] >= '5' ? TDecimal{"1", exact.Exponent + 1} : TDecimal{"", 0};
    rounded.Digits = exact.Digits.substr(0, static_cast<std::size_t>(kept));
    if (static_cast<std::size_t>(kept) < exact.Digits.size() && exact.Digits[static_cast<std::size_t>(kept)] >= '5') {
        int i = kept - 1;
        while (i >= 0 && rounded.Digits[static_cast<std::size_t>(i)] == '9')
            rounded.Digits[static_cast<std::size_t>(i--)] = '0';
        // Every kept digit was a 9: "999" becomes "100" with Exponent one higher, so the digit
        // count stays the same.
        if (i < 0) {
            rounded.Digits.insert(rounded.Digits.begin(), '1');
            rounded.Digits.pop_back();
            ++rounded.Exponent;
        } else {
            ++rounded.Digits[static_cast<std::size_t>(i)];
        }
    }
    if (rounded.Digits.find_first_not_of('0') == std::string::npos)
        return {"", 0};
    return rounded;
}

// Needs a non-zero value and at least one significant digit, since the first rounded digit is read
// unconditionally.
std::string ScientificText(const TDecimal &exact, bool negative, char separator, int significantDigits)
{
    const TDecimal rounded = RoundToDigits(exact, significantDigits);
    std::string fraction = rounded.Digits.substr(1);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    std::string text = negative ? "-" : "";
    text += rounded.Digits[0];
    if (!fraction.empty())
        text += separator + fraction;
    return text + "E" + std::to_string(rounded.Exponent - 1);
}

} // namespace

std::string ValueText(double value, int decimals, char decimalSeparator, int significantDigits)
{
    decimals = std::clamp(decimals, 0, MaxDecimals);
    const bool negative = std::signbit(value);
    TDecimal rounded;
    TDecimal exact;
    if (value != 0) {
        exact = ExactDecimal(std::fabs(value));
        // Whichever limit is tighter wins. For 123456 with 2 decimals and 5 significant digits,
        // Exponent is 6 and places is -1, so 5 digits are kept.
        const int places = std::min(decimals, significantDigits - exact.Exponent);
        rounded = RoundToDigits(exact, exact.Exponent + places);
    }
    // Tested after rounding, because a carry can add a digit: 99999.6 at five significant digits
    // rounds to 100000 and is written as 1E5.
    if (rounded.Exponent > significantDigits)
        return ScientificText(exact, negative, decimalSeparator, significantDigits);

    // value = 0.Digits × 10^Exponent: the first Exponent digits stand before the separator.
    const std::string &r = rounded.Digits;
    const int x = rounded.Exponent;
    std::string integer(1, '0');
    if (x > 0) {
        integer = r.substr(0, static_cast<std::size_t>(x));
        // Needed after a carry: 99.6 without decimals leaves the digits "10" with Exponent 3, and
        // the padding makes "100".
        integer.resize(static_cast<std::size_t>(x), '0');
    }
    std::string fraction =
        x >= 0 ? (static_cast<std::size_t>(x) < r.size() ? r.substr(static_cast<std::size_t>(x)) : "")
               : std::string(static_cast<std::size_t>(-x), '0') + r;
    // Only ever pads, since rounding left no more than this many places.
    fraction.resize(static_cast<std::size_t>(decimals), '0');
    std::string text = negative && !rounded.Digits.empty() ? "-" : "";
    text += integer;
    if (decimals > 0)
        text += decimalSeparator + fraction;
    return text;
}
