/*
 * Runs each call on one worker thread while the asking thread waits. RunOnLinkWorker keeps the
 * call on its own stack and queues only a pointer to it, so it must not return before the call has
 * run. Serve takes the pointers off the front of the queue and runs them outside the queue lock.
 * Each call guards its completion with its own mutex, the worker guards its queue with another,
 * and WorkerMutex guards the shared pointer through which the worker is created on demand and
 * ended.
 */
#include "link/LinkWorker.h"

#include <deque>
#include <memory>
#include <thread>

namespace {

void WaitBlocking(TLinkCall &call)
{
    call.WaitBlocking();
}

thread_local TLinkWait ThisThreadWait = WaitBlocking;
thread_local int ThisThreadWaits = 0;

} // namespace

bool TLinkCall::Done() const
{
    const std::lock_guard lock(Mutex);
    return Completed;
}

void TLinkCall::WaitBlocking()
{
    std::unique_lock lock(Mutex);
    Finished.wait(lock, [this] { return Completed; });
}

bool TLinkCall::WaitBlockingFor(std::chrono::microseconds limit)
{
    std::unique_lock lock(Mutex);
    return Finished.wait_for(lock, limit, [this] { return Completed; });
}

bool TLinkCall::WakeWhenDone(std::function<void()> wake)
{
    const std::lock_guard lock(Mutex);
    // Run sets Completed under the same lock, so a wake is either stored in time for Run to call
    // it or refused here; none is lost in between.
    if (Completed)
        return false;
    Wake = std::move(wake);
    return true;
}

void TLinkCall::Run()
{
    // Runs without the lock, so that Done and WakeWhenDone do not block while the work is slow.
    Work();
    const std::lock_guard lock(Mutex);
    Completed = true;
    // Under the lock, so that a waiter that sees Done may drop what Wake refers to.
    if (Wake)
        Wake();
    // Still under the lock: a waiter cannot return and destroy the call before notify_all is
    // finished with it.
    Finished.notify_all();
}

// The thread and its queue of calls.
class TLinkWorker {
public:
    TLinkWorker() : Thread([this] { Serve(); }) {}

    ~TLinkWorker()
    {
        {
            const std::lock_guard lock(Mutex);
            Stopping = true;
        }
        Arrived.notify_one();
        Thread.join();
    }

    void Hand(TLinkCall &call)
    {
        {
            const std::lock_guard lock(Mutex);
            Queue.push_back(&call);
        }
        Arrived.notify_one();
    }

private:
    void Serve()
    {
        for (;;) {
            TLinkCall *call = nullptr;
            {
                std::unique_lock lock(Mutex);
                Arrived.wait(lock, [this] { return Stopping || !Queue.empty(); });
                // Stopping alone does not end the loop: calls still queued run first, and the
                // thread leaves once none is left.
                if (Queue.empty())
                    return;
                call = Queue.front();
                Queue.pop_front();
            }
            call->Run();
        }
    }

    std::mutex Mutex;
    std::condition_variable Arrived;
    std::deque<TLinkCall *> Queue;
    bool Stopping = false;
    // Declared last, because the thread starts in Serve at once and uses the members above.
    std::thread Thread;
};

namespace {

std::mutex WorkerMutex;
std::shared_ptr<TLinkWorker> Worker;

std::shared_ptr<TLinkWorker> CurrentWorker()
{
    const std::lock_guard lock(WorkerMutex);
    if (!Worker)
        Worker = std::make_shared<TLinkWorker>();
    return Worker;
}

} // namespace

void SetLinkWaitOfThisThread(TLinkWait wait)
{
    ThisThreadWait = wait != nullptr ? wait : WaitBlocking;
}

bool LinkCallWaiting()
{
    return ThisThreadWaits > 0;
}

void RunOnLinkWorker(const std::function<void()> &work)
{
    TLinkCall call(work);
    // Kept alive until the call has run, even if another thread ends the worker meanwhile.
    const std::shared_ptr<TLinkWorker> worker = CurrentWorker();
    worker->Hand(call);
    // A count, not a flag: events handled during a wait may start another call, and when that
    // inner one ends the count drops from 2 to 1, still waiting.
    ++ThisThreadWaits;
    ThisThreadWait(call);
    --ThisThreadWaits;
}

void EndLinkWorker()
{
    std::shared_ptr<TLinkWorker> ending;
    {
        const std::lock_guard lock(WorkerMutex);
        // Only moved out under the lock; the worker's destructor, which joins the thread, runs
        // after the lock is released, so other threads can start a new worker meanwhile.
        ending = std::move(Worker);
    }
}
