#pragma once

#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// An exchange that the module holds back until the test lets it go, as a silent module holds
// one until its timeout: the window's thread meanwhile runs the test's step from a timer.
class HeldExchange {
public:
    // In the driver call: holds until released, at most 10 s.
    void Hold()
    {
        Holding = true;
        for (int k = 0; k < 10000 && !Released; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Holding = false;
    }

    // On the window's thread, from now on: once an exchange is held, runs step on every timer
    // event until it returns true, then lets the exchange go.
    void WhileHeld(std::function<bool()> step)
    {
        Step = std::move(step);
        QObject::connect(&Poll, &QTimer::timeout, [this] {
            if (Holding && !Released && Step())
                Released = true;
        });
        Poll.start(1);
    }

private:
    std::atomic<bool> Holding = false;
    std::atomic<bool> Released = false;
    std::function<bool()> Step;
    QTimer Poll;
};

// The sign of a long wait.
inline bool BusyCursorShown()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::BusyCursor;
}

// A press as the window system delivers it: to the window, at the control's place.
inline void PressAsTheUser(QWidget *control)
{
    QWidget *window = control->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      control->mapTo(window, control->rect().center()));
}
