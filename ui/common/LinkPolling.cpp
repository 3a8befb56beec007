#include "ui/common/LinkPolling.h"

#include "link/LinkBinding.h"

#include <QObject>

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
    bool Reading = false;
    std::function<void()> Stopped; // for the window once the reading that runs has ended

    void ToWindow(std::function<void()> show) const
    {
        if (Window != nullptr)
            QMetaObject::invokeMethod(Window, std::move(show), Qt::QueuedConnection);
    }
};

TLinkPolling::TLinkPolling(QObject *window) : Window(window) {}

TLinkPolling::~TLinkPolling()
{
    if (!Current)
        return;
    std::unique_lock lock(Current->Mutex);
    Current->Window = nullptr;
    Current->Active = false;
    Current->Idle.wait(lock, [this] { return !Current->Reading; });
}

bool TLinkPolling::Start(std::uint8_t kind, std::int32_t handle, std::chrono::milliseconds interval, TPace pace,
                         TRead read)
{
    Stop();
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
    Current = std::move(run);
    return true;
}

void TLinkPolling::Stop(std::function<void()> stopped)
{
    if (Current) {
        const std::lock_guard lock(Current->Mutex);
        Current->Active = false;
        if (Current->Reading)
            Current->Stopped = std::exchange(stopped, nullptr);
    }
    if (stopped)
        stopped();
}

bool TLinkPolling::Running() const
{
    if (!Current)
        return false;
    const std::lock_guard lock(Current->Mutex);
    return Current->Active;
}

void TLinkPolling::Step(const std::shared_ptr<TRun> &run)
{
    {
        const std::lock_guard lock(run->Mutex);
        if (!run->Active)
            return;
        run->Reading = true;
    }
    std::function<void()> show = run->Read();
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(run->Mutex);
    run->Reading = false;
    run->Idle.notify_all();
    if (!run->Active) {
        if (run->Stopped)
            run->ToWindow(std::move(run->Stopped));
        return;
    }
    if (show)
        run->ToWindow(std::move(show));
    if (run->Pace == TPace::AfterReading)
        run->Due = now + run->Interval;
    else
        run->Due = std::max(run->Due + run->Interval, now);
    LinkPostAt(run->Kind, run->Handle, run->Due, [run] { Step(run); });
}
