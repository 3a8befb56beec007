#include "ui/common/LinkJob.h"

#include "link/LinkBinding.h"
#include "ui/common/EventLoopLinkWait.h"

#include <QCursor>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>

namespace {

// A handler of the window's thread that waits for its own exchange lets queued events run: the
// result waits until that handler has returned.
constexpr std::chrono::milliseconds HandlerWaitRecheck{1};

void DeliverOutsideHandlers(QObject *window, std::function<void()> deliver)
{
    if (!WaitingInEventLoop()) {
        deliver();
        return;
    }
    QTimer::singleShot(HandlerWaitRecheck, window,
                       [window, deliver = std::move(deliver)] { DeliverOutsideHandlers(window, deliver); });
}

} // namespace

TLinkJobs::TLinkJobs(QObject *window)
    : Return(std::make_shared<TReturn>()), Stopped(std::make_shared<std::atomic<bool>>()),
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
    Ended();
    const std::lock_guard lock(Return->Mutex);
    Return->Window = nullptr;
}

bool TLinkJobs::Start(std::uint8_t kind, std::int32_t handle, TWork work, std::function<void()> finished)
{
    Stopped = std::make_shared<std::atomic<bool>>(false);
    // The job's result reaches the window only while the window, and so this object, exists.
    std::function<void()> ended = [this, finished = std::move(finished)] {
        Ended();
        finished();
    };
    const bool queued =
        LinkPost(kind, handle,
                 [back = Return, stopped = Stopped, work = std::move(work), finished = std::move(ended)] {
                     std::function<void()> show = *stopped ? nullptr : work();
                     const std::lock_guard lock(back->Mutex);
                     if (back->Window == nullptr)
                         return;
                     QObject *window = back->Window;
                     QMetaObject::invokeMethod(
                         window,
                         [window, show = std::move(show), finished] {
                             DeliverOutsideHandlers(window, [show, finished] {
                                 if (show)
                                     show();
                                 finished();
                             });
                         },
                         Qt::QueuedConnection);
                 });
    if (queued)
        BusyDelay->start();
    return queued;
}

void TLinkJobs::Ended()
{
    BusyDelay->stop();
    if (BusyShown)
        QGuiApplication::restoreOverrideCursor();
    BusyShown = false;
}

void TLinkJobs::Stop()
{
    *Stopped = true;
}
