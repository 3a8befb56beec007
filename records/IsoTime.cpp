/*
 * Splits a moment into whole seconds and milliseconds, because localtime_r takes no fraction, and
 * prints both with the zone's offset at that moment.
 */
#include "records/IsoTime.h"

#include <cstdio>
#include <ctime>

std::string IsoLocalTime(std::chrono::system_clock::time_point moment)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(moment.time_since_epoch());
    // Rounds down, not towards zero: 1 ms before the epoch is second -1 and 999 ms, so millis
    // stays within 0 to 999.
    auto seconds = floor<std::chrono::seconds>(sinceEpoch);
    const auto millis = static_cast<int>((sinceEpoch - seconds).count());
    const std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm local{};
    ::localtime_r(&whole, &local);
    const int offsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
    // The sign is printed on its own, so -210 minutes gives "-03:30".
    const int offsetAbs = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    // Digits only, so neither the locale nor strftime's names come into it.
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis,
                  offsetMinutes < 0 ? '-' : '+', offsetAbs / 60, offsetAbs % 60);
    return text;
}
