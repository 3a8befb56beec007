#pragma once

#include <sys/resource.h>

// The CPU time of the whole process so far, all its threads, in seconds.
struct TProcessCpu {
    double User = 0;
    double System = 0;

    double Total() const { return User + System; }
};

inline TProcessCpu ProcessCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}
