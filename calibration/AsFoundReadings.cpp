/*
 * Turns the readings held at the two confirmations into points of one sample, and gives nothing
 * where none was held.
 */
#include "calibration/AsFoundReadings.h"

void TAsFoundReadings::Start()
{
    Last.reset();
    Zero.reset();
    Span.reset();
}

std::optional<TPointReading> TAsFoundReadings::ZeroPoint() const
{
    if (!Zero)
        return std::nullopt;
    return TPointReading{0.0, *Zero, 1};
}

std::optional<TPointReading> TAsFoundReadings::SpanPoint(double appliedValue) const
{
    if (!Span)
        return std::nullopt;
    return TPointReading{appliedValue, *Span, 1};
}
