#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QObject;
class QTimer;

// A whole operation of a window as one job: its work runs the plain code on the link's worker
// and gives back what the window then does, which runs on the window's thread once no handler of
// that thread waits (so never inside one). After BusyCursorDelay of a job the busy cursor shows
// until it ends. A job stopped before its work starts issues no
// request; once the window is gone nothing comes back to it.
class TLinkJobs {
public:
    // What a job does on the link's worker; it returns what the window does with the result.
    using TWork = std::function<std::function<void()>()>;

    explicit TLinkJobs(QObject *window);
    ~TLinkJobs();
    TLinkJobs(const TLinkJobs &) = delete;
    TLinkJobs &operator=(const TLinkJobs &) = delete;

    // Queues work on the link's worker; finished runs on the window's thread after the result is
    // shown, or alone when the job was stopped. False, with nothing queued, when the link has no
    // worker: the caller runs the operation itself.
    bool Start(std::uint8_t kind, std::int32_t handle, TWork work, std::function<void()> finished);
    // The running job issues no request that has not started yet.
    void Stop();

private:
    void Ended();

    struct TReturn {
        std::mutex Mutex;
        QObject *Window; // null once the window is gone
    };

    std::shared_ptr<TReturn> Return;
    std::shared_ptr<std::atomic<bool>> Stopped;
    QTimer *BusyDelay; // owned by the window
    bool BusyShown = false;
};
