#include "ui/common/EventLoopLinkWait.h"

#include "link/LinkWorker.h"
#include "ui/common/HeldInput.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

int LongWaits = 0;
int Pauses = 0;

// After BusyCursorDelay: the busy cursor until the wait ends, and the user's input taken and held
// (HeldInput.h), so that the close box and the stop controls work meanwhile.
class TLongWaitSign {
public:
    explicit TLongWaitSign(QEventLoop &loop)
    {
        Delay.setSingleShot(true);
        QObject::connect(&Delay, &QTimer::timeout, [this, &loop] {
            QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
            StartHoldingInput();
            Shown = true;
            ++LongWaits;
            // Runs again, now taking the input.
            loop.quit();
        });
        Delay.start(BusyCursorDelay);
    }

    ~TLongWaitSign()
    {
        if (!Shown)
            return;
        QGuiApplication::restoreOverrideCursor();
        EndOfLongWait();
        --LongWaits;
    }

    TLongWaitSign(const TLongWaitSign &) = delete;
    TLongWaitSign &operator=(const TLongWaitSign &) = delete;

    QEventLoop::ProcessEventsFlags Flags() const
    {
        return Shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    }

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
    EnterHeldInputWait();
    {
        QEventLoop loop;
        std::atomic<bool> woken = false;
        const bool pending = call.WakeWhenDone([&loop, &woken] {
            woken = true;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        if (pending) {
            TLongWaitSign sign(loop);
            // Once the application quits, every loop ends at once and exec gives -1 from then
            // on: the rest of the call is waited for blocked rather than in a spin.
            while (!woken && loop.exec(sign.Flags()) == 0) {
            }
        }
        call.WaitBlocking();
    }
    LeaveHeldInputWait();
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
    ++Pauses;
    EnterHeldInputWait();
    {
        QEventLoop loop;
        QTimer::singleShot(duration, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    LeaveHeldInputWait();
    --Pauses;
}

bool WaitingInEventLoop()
{
    return Pauses > 0 || LinkCallWaiting();
}
