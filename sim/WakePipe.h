#pragma once

#include <chrono>

namespace kvsim {

// Wakes a server thread out of a sleep: Wake() makes ReadFd() readable for good.
class WakePipe {
public:
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe &) = delete;
    WakePipe &operator=(const WakePipe &) = delete;

    int ReadFd() const { return fds_[0]; }
    void Wake();
    // Sleeps until the moment unless woken first, to the microsecond (its last 100 µs spin on
    // the clock); true when woken.
    bool SleepUntil(std::chrono::steady_clock::time_point moment) const;
    bool SleepFor(std::chrono::microseconds duration) const
    {
        return SleepUntil(std::chrono::steady_clock::now() + duration);
    }
    // Blocks until woken.
    void Wait() const;

    // The kernel may let a sleep of the calling thread run 50 µs long by default, a few per cent
    // of a frame's time at 115200 Bd, and a woken thread may wait out another's time slice; a
    // thread that emulates wire time asks for exact wake-ups and the shortest slice.
    static void MakeSleepsExact();

private:
    int fds_[2] = {-1, -1};
};

} // namespace kvsim
