#pragma once

#include <optional>
#include <string>

// An input's engineering unit: its measured span (in V or mA, the units the inputs measure in)
// mapped linearly onto the engineering span, as "4..20 mA -> 0..6 bar" writes it.
struct TInputScale {
    double MeasuredLow = 0;
    double MeasuredHigh = 0;
    std::string MeasuredUnit; // "V" or "mA"
    double Low = 0;
    double High = 0;
    std::string Unit;
};

// What an input is called and in which unit it is published; empty: as measured, by address.
struct TInputNames {
    std::optional<TInputScale> Scale;
    std::string Tag;
};

// The scale as written, or the reason it is refused: the measured side must lie within the
// widest range of its unit (0..10 V, 0..20 mA), with its low end below its high end.
std::optional<TInputScale> ParseInputScale(const std::string &text, std::string &error);

// The scale that applies to a value measured in unit: none when the input has none, or when it
// measures in another unit than its scale (which would give a wrong value).
const TInputScale *ScaleFor(const TInputNames &names, const std::string &unit);

enum class TScaleLimit { Within, Under, Over };

struct TScaledValue {
    double Value = 0; // clamped to the engineering span
    TScaleLimit Limit = TScaleLimit::Within;
    int Decimals = 0; // enough places for the measured value's resolution
};

TScaledValue ScaleValue(const TInputScale &scale, double measured, int measuredDecimals);
