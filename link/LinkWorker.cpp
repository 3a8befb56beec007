#include "link/LinkWorker.h"

#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

void WaitBlocking(TLinkCall &call)
{
    call.WaitBlocking();
}

thread_local TLinkWait ThisThreadWait = WaitBlocking;
thread_local int ThisThreadWaits = 0;

} // namespace

void TLinkCall::WaitBlocking()
{
    while (!WaitBlockingFor(std::chrono::seconds(1))) {
    }
}

// A futex on the state: the worker wakes the caller only when it sleeps, and touches nothing of
// the call once it is completed, so the caller may drop it as soon as it sees that.
bool TLinkCall::WaitBlockingFor(std::chrono::microseconds limit)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
    const timespec relative{static_cast<time_t>(seconds.count()),
                            static_cast<long>(std::chrono::nanoseconds(limit - seconds).count())};
    std::uint32_t expected = Running;
    if (!State.compare_exchange_strong(expected, CallerAsleep, std::memory_order_acquire) &&
        expected == Completed)
        return true;
    ::syscall(SYS_futex, &State, FUTEX_WAIT_PRIVATE, CallerAsleep, &relative, nullptr, 0);
    return Done();
}

bool TLinkCall::WakeWhenDone(std::function<void()> wake)
{
    const std::lock_guard lock(WakeMutex);
    if (WakeTaken)
        return false;
    Wake = std::move(wake);
    return true;
}

void TLinkCall::Run()
{
    Work();
    {
        const std::lock_guard lock(WakeMutex);
        WakeTaken = true;
        if (Wake)
            Wake();
    }
    if (State.exchange(Completed, std::memory_order_release) == CallerAsleep)
        ::syscall(SYS_futex, &State, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

TLinkWorker::TLinkWorker() : Thread([this] { Serve(); }) {}

TLinkWorker::~TLinkWorker()
{
    {
        const std::lock_guard lock(Mutex);
        Stopping = true;
    }
    Arrived.notify_one();
    Thread.join();
}

void TLinkWorker::Run(const std::function<void()> &work)
{
    TLinkCall call(work);
    Post([&call] { call.Run(); });
    ++ThisThreadWaits;
    ThisThreadWait(call);
    --ThisThreadWaits;
}

void TLinkWorker::Post(std::function<void()> work)
{
    {
        const std::lock_guard lock(Mutex);
        Queue.push_back(std::move(work));
    }
    Arrived.notify_one();
}

void TLinkWorker::Serve()
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(Mutex);
            Arrived.wait(lock, [this] { return Stopping || !Queue.empty(); });
            if (Queue.empty())
                return;
            work = std::move(Queue.front());
            Queue.pop_front();
        }
        work();
    }
}

void SetLinkWaitOfThisThread(TLinkWait wait)
{
    ThisThreadWait = wait != nullptr ? wait : WaitBlocking;
}

bool LinkCallWaiting()
{
    return ThisThreadWaits > 0;
}

bool ThisThreadWaitsItsOwnWay()
{
    return ThisThreadWait != WaitBlocking;
}
