/*
 * Runs a window's operations on a link's thread and brings their results back to the window's
 * thread as queued calls. Each job shares two objects with the window's side and keeps them alive:
 * the return path, whose mutex guards the window pointer and the count of running works, and a
 * stop flag. The jobs in flight are counted on the window's thread, from queuing until the result
 * has been shown there.
 */
#include "ui/common/LinkJob.h"

#include "link/LinkBinding.h"
#include "link/LinkWorker.h"

#include <QCursor>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>

// The way back to the window; Window is null once it is gone. Working counts the works running
// on a link's thread, which the window's end waits for: they may use the window's members.
struct TLinkJob::TReturn {
    std::mutex Mutex;
    std::condition_variable Idle;
    QObject *Window = nullptr;
    int Working = 0;

    void Post(std::function<void()> toWindow)
    {
        // Held across the test and the call, so the window's end cannot come between them.
        const std::lock_guard lock(Mutex);
        if (Window != nullptr)
            QMetaObject::invokeMethod(Window, std::move(toWindow), Qt::QueuedConnection);
    }
};

void TLinkJob::Show(std::function<void()> show) const
{
    Back->Post(std::move(show));
}

TLinkJobs::TLinkJobs(QObject *window)
    : Return(std::make_shared<TLinkJob::TReturn>()), Stopped(std::make_shared<std::atomic<bool>>()),
      BusyDelay(new QTimer(window))
{
    Return->Window = window;
    BusyDelay->setSingleShot(true);
    BusyDelay->setInterval(BusyCursorDelay);
    QObject::connect(BusyDelay, &QTimer::timeout, [this] {
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        BusyShown = true;
    });
}

TLinkJobs::~TLinkJobs()
{
    Stop();
    if (BusyShown)
        QGuiApplication::restoreOverrideCursor();
    // Once Window is null, jobs still queued return without working, and only works already
    // counted are waited for. The wait releases the mutex, which they need to finish.
    std::unique_lock lock(Return->Mutex);
    Return->Window = nullptr;
    Return->Idle.wait(lock, [this] { return Return->Working == 0; });
    // Unlocked before the worker goes, since a job on its thread locks this mutex.
    lock.unlock();
    Own.reset();
}

bool TLinkJobs::Start(std::uint8_t kind, std::int32_t handle, TWork work, std::function<void()> finished)
{
    return Queue([&](std::function<void()> run) { return LinkPost(kind, handle, std::move(run)); },
                 std::move(work), std::move(finished));
}

void TLinkJobs::StartAlone(TWork work, std::function<void()> finished)
{
    if (!Own)
        Own = std::make_unique<TLinkWorker>();
    Queue(
        [this](std::function<void()> run) {
            Own->Post(std::move(run));
            return true;
        },
        std::move(work), std::move(finished));
}

bool TLinkJobs::Queue(const TPost &post, TWork work, std::function<void()> finished)
{
    // A stop asked for while no job ran is spent.
    if (InFlight == 0)
        Stopped = std::make_shared<std::atomic<bool>>(false);
    // Overlapping jobs share one flag: a job queued after Stop while another is in flight skips
    // its work too, but its finished still runs.
    ++InFlight;
    // Timed from the first job and not restarted by later ones: two jobs of 200 ms back to back
    // show the cursor at 300 ms.
    if (InFlight == 1)
        BusyDelay->start();
    std::function<void()> ended = [this, finished = std::move(finished)] {
        // Counted out before finished runs, so a job started from the last finished gets a fresh
        // stop flag.
        Ended();
        if (finished)
            finished();
    };
    const bool posted = post([back = Return, stop = Stopped, work = std::move(work), ended = std::move(ended)] {
        {
            // Test and count under one lock: either the job sees that the window is gone, or the
            // window's end sees the work and waits.
            const std::lock_guard lock(back->Mutex);
            if (back->Window == nullptr)
                return;
            ++back->Working;
        }
        const TLinkJob job(back, stop);
        std::function<void()> show = job.Stopped() ? nullptr : work(job);
        back->Post([show = std::move(show), ended] {
            if (show)
                show();
            ended();
        });
        const std::lock_guard lock(back->Mutex);
        --back->Working;
        back->Idle.notify_all();
    });
    if (!posted)
        Ended();
    return posted;
}

void TLinkJobs::Ended()
{
    if (--InFlight > 0)
        return;
    BusyDelay->stop();
    if (BusyShown)
        QGuiApplication::restoreOverrideCursor();
    BusyShown = false;
}

void TLinkJobs::Stop()
{
    *Stopped = true;
}
