#pragma once

#include "gate/Scaling.h"

#include <chrono>
#include <optional>

// When a value is worth a message: the first reading, a change beyond the deadband since the
// last value published, a change of quality, or when the last message is max age old.
class TChangeFilter {
public:
    TChangeFilter(double deadband, std::chrono::steady_clock::duration maxAge)
        : Deadband(deadband), MaxAge(maxAge)
    {
    }

    // True, and the value taken as the one published, when it is to be published now.
    bool Take(double value, bool good, std::chrono::steady_clock::time_point now)
    {
        return Take(value, good, TScaleLimit::Within, now);
    }
    // The same for a scaled value: reaching or leaving an end of its scale is a change of quality.
    bool Take(double value, bool good, TScaleLimit limit, std::chrono::steady_clock::time_point now);

private:
    double Deadband;
    std::chrono::steady_clock::duration MaxAge;
    std::optional<double> Last;
    bool LastGood = false;
    TScaleLimit LastLimit = TScaleLimit::Within;
    std::chrono::steady_clock::time_point LastTime{};
};
