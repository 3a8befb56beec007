#include "calibration/RoundHalfToEven.h"

#include <cmath>

double RoundHalfToEven(double value)
{
    const double below = std::floor(value);
    // Exact: value and its floor lie within one binade of each other.
    const double fraction = value - below;
    if (fraction > 0.5)
        return below + 1.0;
    if (fraction < 0.5)
        return below;
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}
