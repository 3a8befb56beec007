#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A thread that waits in its own way (a window's) hands every driver call of a link to the link's
// worker, a thread of its own, so that the window can go on with other work while a slow or
// silent module is waited for; the calls run there one after the other in the order they were
// handed over. A plain caller calls the driver itself.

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
// True when this thread waits in a way of its own rather than blocking.
bool ThisThreadWaitsItsOwnWay();

// One link's thread and its queue of calls; the thread ends with the object, after the calls
// handed to it so far.
class TLinkWorker {
public:
    TLinkWorker();
    ~TLinkWorker();
    TLinkWorker(const TLinkWorker &) = delete;
    TLinkWorker &operator=(const TLinkWorker &) = delete;

    bool OnItsThread() const { return std::this_thread::get_id() == Thread.get_id(); }
    // Runs work on the worker, waiting in the calling thread's way.
    void Run(const std::function<void()> &work);
    // Queues work behind the calls handed over so far and returns at once.
    void Post(std::function<void()> work);

private:
    void Serve();

    std::mutex Mutex;
    std::condition_variable Arrived;
    std::deque<std::function<void()>> Queue;
    bool Stopping = false;
    std::thread Thread;
};
