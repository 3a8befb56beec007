/*
 * Parses a linear scale such as "4..20 mA -> 0..6 bar" and applies it to measured values.
 * ParseInputScale cuts the text at the arrow and has Span read each side. Its checks give
 * ScaleValue what it divides by and takes a logarithm of: a measured span above zero and an
 * engineering span with two different ends. ScaleValue compares no units, so ScaleFor has to
 * choose the scale first.
 */
#include "gate/Scaling.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr int MostDecimals = 6;

std::string Trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Takes the whole text or nothing: from_chars skips no leading blanks and ignores the locale, so
// "4x", " 4" and "4,5" are refused, as are inf and nan.
std::optional<double> Number(const std::string &text)
{
    double number = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || failure != std::errc{} || end != text.data() + text.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

struct TSpan {
    double Low = 0;
    double High = 0;
    std::string Unit;
};

// "LOW..HIGH UNIT"
std::optional<TSpan> Span(const std::string &text)
{
    const std::string trimmed = Trimmed(text);
    const auto dots = trimmed.find("..");
    // The blank is sought from the dots on, as it ends the high number: in "4..20 mA" the dots are
    // at 1 and the blank at 5, which gives 4, 20 and mA.
    const auto blank = trimmed.find_first_of(" \t", dots == std::string::npos ? 0 : dots);
    if (dots == std::string::npos || blank == std::string::npos)
        return std::nullopt;
    const auto low = Number(trimmed.substr(0, dots));
    const auto high = Number(trimmed.substr(dots + 2, blank - dots - 2));
    const std::string unit = Trimmed(trimmed.substr(blank));
    const bool printable = std::none_of(unit.begin(), unit.end(), [](unsigned char c) { return c < 0x20; });
    if (!low || !high || unit.empty() || !printable)
        return std::nullopt;
    return TSpan{*low, *high, unit};
}

} // namespace

std::optional<TInputScale> ParseInputScale(const std::string &text, std::string &error)
{
    const auto arrow = text.find("->");
    const auto measured = arrow == std::string::npos ? std::nullopt : Span(text.substr(0, arrow));
    const auto engineering = arrow == std::string::npos ? std::nullopt : Span(text.substr(arrow + 2));
    if (!measured || !engineering) {
        error = "LOW..HIGH V or mA -> LOW..HIGH UNIT, such as 4..20 mA -> 0..6 bar";
        return std::nullopt;
    }
    const double widest = measured->Unit == "mA" ? 20 : measured->Unit == "V" ? 10 : 0;
    if (widest == 0) {
        error = "the measured side is in V or mA, the units the inputs measure in";
        return std::nullopt;
    }
    if (measured->Low < 0 || measured->High > widest || measured->Low >= measured->High) {
        error = "the measured side does not fit the input's range 0.." +
                std::string(widest == 20 ? "20 mA" : "10 V") + " (low below high)";
        return std::nullopt;
    }
    // A high end below the low one is allowed and gives a falling scale. Equal ends would give a
    // slope of 0, and ScaleValue would take the logarithm of 0.
    if (engineering->Low == engineering->High) {
        error = "the engineering side needs two different ends";
        return std::nullopt;
    }
    return TInputScale{measured->Low,    measured->High,    measured->Unit,
                       engineering->Low, engineering->High, engineering->Unit};
}

const TInputScale *ScaleFor(const TInputNames &names, const std::string &unit)
{
    return names.Scale && names.Scale->MeasuredUnit == unit ? &*names.Scale : nullptr;
}

TScaledValue ScaleValue(const TInputScale &scale, double measured, int measuredDecimals)
{
    TScaledValue scaled;
    double clamped = measured;
    // Limit tells which measured end was passed: on a falling scale, Under goes with the
    // engineering span's larger value.
    if (measured < scale.MeasuredLow) {
        clamped = scale.MeasuredLow;
        scaled.Limit = TScaleLimit::Under;
    } else if (measured > scale.MeasuredHigh) {
        clamped = scale.MeasuredHigh;
        scaled.Limit = TScaleLimit::Over;
    }
    const double slope = (scale.High - scale.Low) / (scale.MeasuredHigh - scale.MeasuredLow);
    scaled.Value = scale.Low + (clamped - scale.MeasuredLow) * slope;
    // One step of the measured value, in the engineering unit, decides the places.
    const double step = std::pow(10.0, -measuredDecimals) * std::abs(slope);
    // For 4..20 mA -> 0..6 bar the slope is 0.375; with 2 measured decimals the step is 0.00375,
    // -log10 gives about 2.43, and 3 places result. The 1e-9 keeps a rounding error from turning
    // an exact step of 0.01 into 3 places.
    scaled.Decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, MostDecimals);
    return scaled;
}
