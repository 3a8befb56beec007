#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <utility>

// A link's own thread, for the callers that must not wait for the module themselves (a window):
// they queue whole operations here, which call the driver on this thread one after the other in
// the order they were queued. A plain caller calls the driver itself.
class TLinkWorker {
public:
    using TClock = std::chrono::steady_clock;

    TLinkWorker();
    // The work queued so far runs first, except the work queued for later, which is dropped. On
    // the worker's own thread (its last work let the link go) the thread ends after that work.
    ~TLinkWorker();
    TLinkWorker(const TLinkWorker &) = delete;
    TLinkWorker &operator=(const TLinkWorker &) = delete;

    bool OnItsThread() const { return std::this_thread::get_id() == Thread.get_id(); }
    // Queues work behind the work queued so far and returns at once.
    void Post(std::function<void()> work);
    // Queues work to run once the time has come, behind the work due before it.
    void PostAt(TClock::time_point when, std::function<void()> work);

private:
    struct TQueue;
    static void Serve(const std::shared_ptr<TQueue> &queue);

    std::shared_ptr<TQueue> Queue;
    std::thread Thread;
};
