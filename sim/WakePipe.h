#pragma once

#include <chrono>

namespace kvsim {

// Wakes a server thread out of poll(): Wake() makes ReadFd() readable for good.
class WakePipe {
public:
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe &) = delete;
    WakePipe &operator=(const WakePipe &) = delete;

    int ReadFd() const { return fds_[0]; }
    void Wake();
    // Sleeps for the duration unless woken first; true when woken.
    bool SleepFor(std::chrono::microseconds duration) const;

private:
    int fds_[2] = {-1, -1};
};

} // namespace kvsim
