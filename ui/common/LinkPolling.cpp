/*
 * Repeats a reading on a link's thread by letting each step post the next one with its due time.
 * Every Start makes a new run, shared between the window's side and the posted step, so a step
 * left in the queue after a stop still finds its run and returns. The run's mutex guards its state
 * but is not held while the reading itself runs, so a stop does not have to wait for the link.
 */
#include "ui/common/LinkPolling.h"

#include "link/LinkBinding.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

struct TLinkPolling::TRun {
    std::uint8_t Kind = 0;
    std::int32_t Handle = 0;
    std::chrono::milliseconds Interval{};
    TPace Pace = TPace::AfterReading;
    TRead Read;
    std::chrono::steady_clock::time_point Due; // of the reading that runs or comes next

    std::mutex Mutex;
    std::condition_variable Idle;
    QObject *Window = nullptr; // null once the window is gone
    bool Active = true;
    std::atomic<bool> Stopping = false; // Active as the reading sees it, without the lock
    bool Reading = false;
    std::function<void()> Stopped; // for the window once the reading that runs has ended
    TCounts Counts;
    std::chrono::steady_clock::time_point LastEnd{};

    // The caller holds Mutex, so Window stays valid during the call.
    void ToWindow(std::function<void()> show) const
    {
        if (Window != nullptr)
            QMetaObject::invokeMethod(Window, std::move(show), Qt::QueuedConnection);
    }
};

TLinkPolling::TLinkPolling(QObject *window) : Window(window) {}

TLinkPolling::~TLinkPolling()
{
    // Goes through the older runs as well, since one stopped by a new Start may still be in its
    // reading.
    for (const std::shared_ptr<TRun> &run : Runs) {
        std::unique_lock lock(run->Mutex);
        run->Window = nullptr;
        run->Active = false;
        run->Stopping = true;
        run->Idle.wait(lock, [&run] { return !run->Reading; });
    }
}

bool TLinkPolling::Start(std::uint8_t kind, std::int32_t handle, std::chrono::milliseconds interval,
                         TPace pace, TRead read)
{
    Stop();
    // A run still reading stays in the list, so that the destructor can wait for it.
    std::erase_if(Runs, [](const std::shared_ptr<TRun> &old) {
        const std::lock_guard lock(old->Mutex);
        return !old->Reading;
    });
    auto run = std::make_shared<TRun>();
    run->Kind = kind;
    run->Handle = handle;
    run->Interval = interval;
    run->Pace = pace;
    run->Read = std::move(read);
    run->Window = Window;
    run->Due = std::chrono::steady_clock::now();
    if (!LinkPost(kind, handle, [run] { Step(run); }))
        return false;
    Runs.push_back(std::move(run));
    return true;
}

void TLinkPolling::Stop(std::function<void()> stopped)
{
    for (const std::shared_ptr<TRun> &run : Runs) {
        const std::lock_guard lock(run->Mutex);
        run->Active = false;
        run->Stopping = true;
        // The first run found reading takes the callback and posts it to the window when that
        // reading ends.
        if (run->Reading && stopped)
            run->Stopped = std::exchange(stopped, nullptr);
    }
    // Nothing was reading: the callback runs at once, inside this call and with no run locked, so
    // it may use this object again.
    if (stopped)
        stopped();
}

bool TLinkPolling::Running() const
{
    if (Runs.empty())
        return false;
    const std::lock_guard lock(Runs.back()->Mutex);
    return Runs.back()->Active;
}

void TLinkPolling::Step(const std::shared_ptr<TRun> &run)
{
    {
        // Active is tested and Reading set under one lock, so a stop either prevents the reading
        // or finds it running.
        const std::lock_guard lock(run->Mutex);
        if (!run->Active)
            return;
        run->Reading = true;
    }
    const auto began = std::chrono::steady_clock::now();
    std::function<void()> show = run->Read([&run] { return run->Stopping.load(); });
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(run->Mutex);
    run->Reading = false;
    run->Idle.notify_all();
    // The first reading has no gap before it. Readings at 0 to 4 ms and 14 to 18 ms give Between
    // 10 ms and Reading 8 ms.
    if (run->Counts.Readings++ > 0)
        run->Counts.Between += began - run->LastEnd;
    run->Counts.Reading += now - began;
    run->Counts.HandedOver += show ? 1 : 0;
    run->LastEnd = now;
    // The reading that ran when the window closed is still shown, as a tick's would be.
    if (show)
        run->ToWindow(std::move(show));
    if (!run->Active) {
        // Posted after the last result, so the window shows that before it hears of the stop.
        if (run->Stopped)
            run->ToWindow(std::move(run->Stopped));
        return;
    }
    // With an interval of 100 ms, a reading due at 0 that ends at 30 is followed at 130 by
    // AfterReading and at 100 by Period. If it ends at 250, Period reads again at 250, and its
    // next due time counts from there.
    if (run->Pace == TPace::AfterReading)
        run->Due = now + run->Interval;
    else
        run->Due = std::max(run->Due + run->Interval, now);
    // A link closed meanwhile ends the polling.
    if (!LinkPostAt(run->Kind, run->Handle, run->Due, [run] { Step(run); }))
        run->Active = false;
}

TLinkPolling::TCounts TLinkPolling::Counts() const
{
    if (Runs.empty())
        return {};
    const std::lock_guard lock(Runs.back()->Mutex);
    return Runs.back()->Counts;
}
