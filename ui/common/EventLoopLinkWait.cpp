#include "ui/common/EventLoopLinkWait.h"

#include "link/LinkWorker.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

namespace {

int LongWaits = 0;

// Shows the busy cursor once the wait has lasted BusyCursorDelay, and its usual cursor again
// when the wait ends.
class TBusyCursorAfterDelay {
public:
    TBusyCursorAfterDelay()
    {
        Delay.setSingleShot(true);
        QObject::connect(&Delay, &QTimer::timeout, [this] {
            QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
            Shown = true;
            ++LongWaits;
        });
        Delay.start(BusyCursorDelay);
    }

    ~TBusyCursorAfterDelay()
    {
        if (!Shown)
            return;
        QGuiApplication::restoreOverrideCursor();
        --LongWaits;
    }

    TBusyCursorAfterDelay(const TBusyCursorAfterDelay &) = delete;
    TBusyCursorAfterDelay &operator=(const TBusyCursorAfterDelay &) = delete;

private:
    QTimer Delay;
    bool Shown = false;
};

// An answering module replies within this; waiting for it blocked costs the window nothing it
// would notice and spares an event loop per exchange.
constexpr std::chrono::microseconds BlockedWaitFirst{1000};

void WaitInEventLoop(TLinkCall &call)
{
    if (call.WaitBlockingFor(BlockedWaitFirst))
        return;
    QEventLoop loop;
    const bool pending = call.WakeWhenDone(
        [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    if (!pending)
        return;
    const TBusyCursorAfterDelay cursor;
    // The loop may also end because the application quits; the call is waited for all the same.
    while (!call.Done())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

bool LongLinkWaitRunning()
{
    return LongWaits > 0;
}

void WaitForLinkInEventLoop()
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    SetLinkWaitOfThisThread(WaitInEventLoop);
}

void PauseInEventLoop(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
