#include "sim/WakePipe.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace kvsim {

WakePipe::WakePipe()
{
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot create a pipe");
}

WakePipe::~WakePipe()
{
    ::close(fds_[0]);
    ::close(fds_[1]);
}

void WakePipe::Wake()
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(fds_[1], &byte, 1);
}

bool WakePipe::SleepFor(std::chrono::microseconds duration) const
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd wake{fds_[0], POLLIN, 0};
        const int ready = ::poll(&wake, 1, static_cast<int>(left.count()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

} // namespace kvsim
