/*
 * Takes user input out of the application's event flow during a long wait and delivers it again,
 * in order, once no wait is running. One object, an event filter on the whole application, keeps
 * the state: waits are counted, and a replay is scheduled when the count returns to zero with
 * events held. A caller enters the wait first, starts and ends the long part inside it, and leaves
 * last. The filter stays on after a long wait until the replay takes over the events, so newer
 * input lines up behind them.
 */
#include "ui/common/HeldInput.h"

#include <QApplication>
#include <QHash>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <utility>
#include <vector>

namespace {

// The receiver may be destroyed before the replay, which then skips the event.
struct THeldEvent {
    QPointer<QObject> Receiver;
    std::unique_ptr<QEvent> Event;
};

class THeldInput : public QObject {
public:
    static THeldInput &Instance()
    {
        // The application owns the object; the QPointer turns null with it, so the next call makes
        // a new one.
        static QPointer<THeldInput> instance;
        if (instance == nullptr)
            instance = new THeldInput(QCoreApplication::instance());
        return *instance;
    }

    void EnterWait() { ++Waits; }

    void LeaveWait()
    {
        --Waits;
        if (Waits == 0 && !Held.empty())
            ScheduleReplay();
    }

    void StartLongWait()
    {
        LongWait = true;
        Filter(true);
    }

    void EndLongWait()
    {
        LongWait = false;
        if (Held.empty())
            Filter(false);
    }

    void AddStopControl(QWidget *control, std::function<void()> stop)
    {
        StopControls.insert(control, std::move(stop));
        connect(control, &QObject::destroyed, this, [this, control] { StopControls.remove(control); });
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (!Holds(receiver, event))
            return false;
        if (LongWait && event->type() == QEvent::MouseButtonPress)
            NoteStopPress(receiver, *static_cast<QMouseEvent *>(event));
        // The original belongs to its sender and does not outlast the delivery, so a clone is
        // kept.
        Held.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
        return true;
    }

private:
    using QObject::QObject;

    bool Holds(const QObject *receiver, const QEvent *event) const
    {
        switch (event->type()) {
        case QEvent::Close:
            // The close box reaches its window during a long wait; otherwise it keeps its place.
            return event->spontaneous() && receiver->isWindowType() && !LongWait;
        case QEvent::ShortcutOverride:
            return false; // only asks whether a key is a shortcut
        // Neither is a QInputEvent, so isInputEvent below would let them through.
        case QEvent::Shortcut:
        case QEvent::InputMethod:
            return true;
        default:
            return event->isInputEvent();
        }
    }

    void NoteStopPress(QObject *receiver, const QMouseEvent &press) const
    {
        if (press.button() != Qt::LeftButton)
            return;
        // From the window system the press comes to the window; from elsewhere to the widget.
        QWidget *target = qobject_cast<QWidget *>(receiver);
        if (const auto *window = qobject_cast<QWindow *>(receiver)) {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->windowHandle() == window)
                    target = top->childAt(press.position().toPoint());
        }
        // Walks up from the widget hit, so a press on a child of a control counts too. The nearest
        // registered control decides: a disabled or hidden one ends the search without a stop.
        for (QWidget *widget = target; widget != nullptr; widget = widget->parentWidget()) {
            const auto found = StopControls.constFind(widget);
            if (found != StopControls.constEnd()) {
                if (widget->isEnabled() && widget->isVisible())
                    found.value()();
                return;
            }
        }
    }

    void Filter(bool on)
    {
        if (on == Filtering)
            return;
        Filtering = on;
        if (on)
            QCoreApplication::instance()->installEventFilter(this);
        else
            QCoreApplication::instance()->removeEventFilter(this);
    }

    void ScheduleReplay()
    {
        // Queued, so the replay starts from an event loop and not inside the handler that has just
        // waited.
        QMetaObject::invokeMethod(
            this, [this] { Replay(); }, Qt::QueuedConnection);
    }

    void Replay()
    {
        // A queued replay can also come up in the event loop of another wait or of a running
        // replay. It gives up there, and the end of either schedules a new one.
        if (Waits > 0 || Replaying || Held.empty())
            return;
        Replaying = true;
        std::vector<THeldEvent> pending = std::move(Held);
        Held.clear();
        // Off before the delivery, because sendEvent passes through the filter too and the events
        // would be held again.
        if (!LongWait)
            Filter(false);
        for (auto next = pending.begin(); next != pending.end(); ++next) {
            if (next->Receiver != nullptr)
                QCoreApplication::sendEvent(next->Receiver, next->Event.get());
            // With A, B and C pending, if the handler of A waits long and D is held meanwhile,
            // Held becomes B, C, D for the next replay.
            if (!Held.empty()) {
                // What was delivered waited long itself and kept newer input: the rest goes first.
                Held.insert(Held.begin(), std::make_move_iterator(next + 1),
                            std::make_move_iterator(pending.end()));
                break;
            }
        }
        Replaying = false;
        if (!Held.empty() && Waits == 0)
            ScheduleReplay();
    }

    int Waits = 0;
    bool LongWait = false;
    bool Filtering = false;
    bool Replaying = false;
    std::vector<THeldEvent> Held;
    QHash<QWidget *, std::function<void()>> StopControls;
};

} // namespace

void EnterHeldInputWait()
{
    THeldInput::Instance().EnterWait();
}

void LeaveHeldInputWait()
{
    THeldInput::Instance().LeaveWait();
}

void StartHoldingInput()
{
    THeldInput::Instance().StartLongWait();
}

void EndOfLongWait()
{
    THeldInput::Instance().EndLongWait();
}

void StopOnPressDuringLongWait(QWidget *control, std::function<void()> stop)
{
    THeldInput::Instance().AddStopControl(control, std::move(stop));
}
