/*
 * Compares each reading with the last one taken, not the last one seen, so a slow drift still adds
 * up past the deadband.
 */
#include "gate/ChangeFilter.h"

#include <cmath>

bool TChangeFilter::Take(double value, bool good, TScaleLimit limit,
                         std::chrono::steady_clock::time_point now)
{
    const bool due = !Last || good != LastGood || limit != LastLimit || now - LastTime >= MaxAge ||
                     (Deadband == 0 ? value != *Last : std::fabs(value - *Last) > Deadband);
    if (!due)
        return false;
    Last = value;
    LastGood = good;
    LastLimit = limit;
    LastTime = now;
    return true;
}
