#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QObject;
class QTimer;
class TLinkWorker;

// After this long of a window's job the busy cursor shows until the job ends.
inline constexpr std::chrono::milliseconds BusyCursorDelay{300};

// What a job's work sees on the link's thread.
class TLinkJob {
public:
    // True once the window asked for no further request: the work checks it before each one.
    bool Stopped() const { return Stop->load(); }
    // Runs show on the window's thread, in the order shown, before the job's result; never once
    // the window is gone.
    void Show(std::function<void()> show) const;

private:
    friend class TLinkJobs;
    struct TReturn;
    TLinkJob(std::shared_ptr<TReturn> back, std::shared_ptr<std::atomic<bool>> stop)
        : Back(std::move(back)), Stop(std::move(stop))
    {
    }

    std::shared_ptr<TReturn> Back;
    std::shared_ptr<std::atomic<bool>> Stop;
};

// A window's whole operations (a tick, a transfer, a calibration step, the identification), each
// as one job: its work runs the plain code of module/ or calibration/ on the link's thread and
// gives back what the window then does, which runs on the window's thread. The window's thread
// never waits for the module. After BusyCursorDelay of jobs the busy cursor shows until the
// last ends. A job stopped before its work starts issues no request; once the window is gone
// nothing comes back to it, and the window's end waits for a work that is running to return.
class TLinkJobs {
public:
    // What a job does on the link's thread; it returns what the window does with the result.
    using TWork = std::function<std::function<void()>(const TLinkJob &job)>;

    explicit TLinkJobs(QObject *window);
    ~TLinkJobs();
    TLinkJobs(const TLinkJobs &) = delete;
    TLinkJobs &operator=(const TLinkJobs &) = delete;

    // Queues work on the link's worker, behind what is queued there; finished runs on the
    // window's thread after the result is shown, or alone when the job was stopped. False, with
    // nothing queued, when there is no such link.
    bool Start(std::uint8_t kind, std::int32_t handle, TWork work, std::function<void()> finished);
    // The same on a thread of the window's own, for the work that opens a link.
    void StartAlone(TWork work, std::function<void()> finished);
    // From Start until the last finished has run.
    bool Running() const { return InFlight > 0; }
    // The jobs started so far issue no request that has not started yet.
    void Stop();

private:
    using TPost = std::function<bool(std::function<void()>)>;
    bool Queue(const TPost &post, TWork work, std::function<void()> finished);
    void Ended();

    std::shared_ptr<TLinkJob::TReturn> Return;
    std::shared_ptr<std::atomic<bool>> Stopped;
    std::unique_ptr<TLinkWorker> Own; // for StartAlone
    QTimer *BusyDelay;                // owned by the window
    bool BusyShown = false;
    int InFlight = 0;
};
