#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

// The driver library of an open link is called from one thread only, the link worker, so that a
// caller waiting for a slow or silent module can go on with other work. The binding hands every
// driver call to the worker and waits for it; calls run one after the other in the order they
// were handed over.

// One call handed to the worker, as its caller sees it while it waits. The caller keeps work
// alive until the call has run.
//
// An answering module replies well within a millisecond, so the common path costs one wake-up
// each way and no lock is held while the caller is woken.
class TLinkCall {
public:
    explicit TLinkCall(const std::function<void()> &work) : Work(work) {}

    bool Done() const { return State.load(std::memory_order_acquire) == Completed; }
    // Blocks the calling thread until the call has run.
    void WaitBlocking();
    // The same for at most the given time; true when the call has run.
    bool WaitBlockingFor(std::chrono::microseconds limit);
    // Runs wake on the worker as the call ends, or returns false when it is ending already; either
    // way Done follows at once. wake must be quick and safe from any thread; once Done is true it
    // has returned.
    bool WakeWhenDone(std::function<void()> wake);

private:
    friend class TLinkWorker;
    void Run();

    enum : std::uint32_t { Running, Completed, CallerAsleep };

    const std::function<void()> &Work;
    std::atomic<std::uint32_t> State = Running;
    std::mutex WakeMutex;
    bool WakeTaken = false; // the worker has called Wake, if any, or is past that
    std::function<void()> Wake;
};

// How a thread waits for its calls: blocking by default; a window's thread keeps handling its
// events instead. The function returns once call.Done() is true.
using TLinkWait = void (*)(TLinkCall &call);
void SetLinkWaitOfThisThread(TLinkWait wait);
// True while this thread waits for a call of the worker (also inside events handled meanwhile).
bool LinkCallWaiting();

// Starts the worker if none runs and runs work on it, waiting in the calling thread's way.
void RunOnLinkWorker(const std::function<void()> &work);
// Ends the worker after the calls handed to it so far; the next call starts a new one.
void EndLinkWorker();
