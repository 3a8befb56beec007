#include "gate/ChangeFilter.h"

#include <cmath>

bool TChangeFilter::Take(double value, bool good, std::chrono::steady_clock::time_point now)
{
    const bool due = !Last || good != LastGood || now - LastTime >= MaxAge ||
                     (Deadband == 0 ? value != *Last : std::fabs(value - *Last) > Deadband);
    if (!due)
        return false;
    Last = value;
    LastGood = good;
    LastTime = now;
    return true;
}
