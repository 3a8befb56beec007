#include "sim/WakePipe.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kvsim {

namespace {

// A timer wakes a thread tens of microseconds late, more on a virtual machine; the last stretch
// of a sleep is spun instead, so that a reply leaves on the microsecond.
constexpr std::chrono::microseconds SpunStretch{100};

// The shortest slice the kernel grants.
constexpr std::uint64_t ShortSliceNs = 100'000;

// The kernel's struct sched_attr, first version; its header clashes with <sched.h>.
struct SchedAttributes {
    std::uint32_t Size;
    std::uint32_t Policy;
    std::uint64_t Flags;
    std::int32_t Nice;
    std::uint32_t Priority;
    std::uint64_t Runtime;
    std::uint64_t Deadline;
    std::uint64_t Period;
};

} // namespace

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

bool WakePipe::SleepUntil(std::chrono::steady_clock::time_point moment) const
{
    const auto wakeAt = moment - SpunStretch;
    for (;;) {
        const auto left = wakeAt - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            break;
        const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
        const timespec timeout{static_cast<time_t>(seconds.count()),
                               static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
        pollfd wake{fds_[0], POLLIN, 0};
        const int ready = ::ppoll(&wake, 1, &timeout, nullptr);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
    while (std::chrono::steady_clock::now() < moment) {
    }
    return false;
}

void WakePipe::Wait() const
{
    pollfd wake{fds_[0], POLLIN, 0};
    while (::poll(&wake, 1, -1) < 0 && errno == EINTR) {
    }
}

void WakePipe::MakeSleepsExact()
{
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // A short time slice lets the thread take the processor as soon as it wakes, rather than
    // after the slice of whatever runs then (kernels from 6.12 on; older ones refuse it).
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    if (errno != 0)
        return;
    SchedAttributes attributes{};
    attributes.Size = sizeof attributes;
    attributes.Policy = SCHED_OTHER;
    attributes.Nice = nice;
    attributes.Runtime = ShortSliceNs;
    ::syscall(SYS_sched_setattr, 0, &attributes, 0U);
}

} // namespace kvsim
