#pragma once

#include <chrono>
#include <string>

// A moment as ISO 8601 local time with milliseconds and the offset from UTC, for example
// "2026-12-16T07:45:12.400+01:00": readable by a technician and unambiguous for a program.
std::string IsoLocalTime(std::chrono::system_clock::time_point moment);
