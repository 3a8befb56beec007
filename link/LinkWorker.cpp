/*
 * Runs queued functions one after another on a thread of its own. Post and PostAt put work into a
 * map sorted by due time, and Serve, the thread's loop, takes the first entry as soon as it is
 * due. The mutex guards the map, the counter and the stop flag; it is released while work runs, so
 * that work may queue more.
 */
#include "link/LinkWorker.h"

#include <condition_variable>
#include <mutex>

// Keyed by the time the work is due, then by the order it came: work queued for now is due at
// once and keeps its order.
struct TLinkWorker::TQueue {
    std::mutex Mutex;
    std::condition_variable Arrived;
    std::map<std::pair<TClock::time_point, std::uint64_t>, std::function<void()>> Work;
    std::uint64_t Queued = 0;
    bool Stopping = false;

    void Add(TClock::time_point when, std::function<void()> work)
    {
        {
            const std::lock_guard lock(Mutex);
            Work.emplace(std::pair(when, Queued++), std::move(work));
        }
        Arrived.notify_one();
    }
};

// The thread holds its own share of the queue, because after a detach it still uses it when the
// worker object is gone.
TLinkWorker::TLinkWorker() : Queue(std::make_shared<TQueue>()), Thread([queue = Queue] { Serve(queue); }) {}

TLinkWorker::~TLinkWorker()
{
    {
        const std::lock_guard lock(Queue->Mutex);
        Queue->Stopping = true;
    }
    Queue->Arrived.notify_one();
    if (OnItsThread())
        Thread.detach();
    else
        Thread.join();
}

void TLinkWorker::Post(std::function<void()> work)
{
    // The earliest time there is, so posted work sorts ahead even of timed work that is already
    // due.
    Queue->Add(TClock::time_point::min(), std::move(work));
}

void TLinkWorker::PostAt(TClock::time_point when, std::function<void()> work)
{
    Queue->Add(when, std::move(work));
}

void TLinkWorker::Serve(const std::shared_ptr<TQueue> &queue)
{
    std::unique_lock lock(queue->Mutex);
    for (;;) {
        if (queue->Work.empty()) {
            if (queue->Stopping)
                return;
            queue->Arrived.wait(lock);
            continue;
        }
        const auto first = queue->Work.begin();
        const TClock::time_point due = first->first.first;
        if (due > TClock::now()) {
            // The map is sorted: when its first entry is not due, none is.
            if (queue->Stopping) {
                queue->Work.clear();
                return;
            }
            queue->Arrived.wait_until(lock, due);
            continue;
        }
        std::function<void()> work = std::move(first->second);
        queue->Work.erase(first);
        lock.unlock();
        work();
        lock.lock();
    }
}
