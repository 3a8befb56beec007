#pragma once

#include "calibration/CalibrationCertificate.h"

#include <optional>

// The state of the input before the adjustment, from the live readings the calibration window
// takes anyway: the last one before the zero is confirmed, and the last one before the span is
// confirmed. No request of its own.
class TAsFoundReadings {
public:
    // A calibration starts: readings of before, in another range or unit, do not count.
    void Start();
    void LiveReading(double value) { Last = value; }
    void LiveReadingFailed() { Last.reset(); }
    // The zero or the span is about to be confirmed.
    void ConfirmingZero() { Zero = Last; }
    void ConfirmingSpan() { Span = Last; }

    std::optional<TPointReading> ZeroPoint() const;
    std::optional<TPointReading> SpanPoint(double appliedValue) const;

private:
    std::optional<double> Last;
    std::optional<double> Zero;
    std::optional<double> Span;
};
