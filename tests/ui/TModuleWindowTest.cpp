/*
 * Checks how the common window base handles its poll timer, closing, the first focus and a missing
 * link. PollingWindow is a minimal window whose tick counts itself and runs OnTick, where a test
 * can let events run or close the window while the tick is still on the stack. The timer tests
 * wait for a tick count or a state, with a generous limit, since timing varies.
 */
#include "ui/common/TModuleWindow.h"
#include "ui/config/TForm12.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A window that polls every millisecond and whose ticks let pending events run, as the
// analog monitor's do.
class PollingWindow : public TModuleWindow {
public:
    PollingWindow() : TModuleWindow(QStringLiteral("Test"), nullptr)
    {
        // A writing button before the first input control in tab order.
        BodyLayout()->addWidget(Write = new QPushButton(QStringLiteral("Zapsat"), this));
        BodyLayout()->addWidget(Input = new QLineEdit(this));
    }

    using TModuleWindow::ReportMissingLink;
    using TModuleWindow::StartPolling;

    std::function<void()> OnTick;
    int Ticks = 0;
    int Depth = 0;
    int DeepestTick = 0;
    // Both widgets are owned by the window, their Qt parent.
    QPushButton *Write;
    QLineEdit *Input;

protected:
    void Timer1Timer() override
    {
        ++Ticks;
        // Depth exceeds 1 only while a tick runs inside another, and the maximum still shows that
        // after both have returned.
        DeepestTick = std::max(DeepestTick, ++Depth);
        if (OnTick)
            OnTick();
        --Depth;
    }
};

void ProcessEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // processEvents returns once nothing is pending, so it is repeated until the time is up.
    while (clock.elapsed() < ms)
        QApplication::processEvents();
}

TEST(TModuleWindow, TimerNeverFiresInsideARunningTick)
{
    PollingWindow window;
    // Ten milliseconds of events inside a tick give the 1 ms timer several chances to fire into
    // it.
    window.OnTick = [] { ProcessEventsFor(10); };
    window.StartPolling(1);
    // Waits for ticks rather than for a time, which a loaded machine may stretch.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Ticks >= 3; }, 5000));
    EXPECT_EQ(window.DeepestTick, 1);
}

TEST(TModuleWindow, ACloseDuringATickTakesEffectWhenTheTickReturns)
{
    PollingWindow window;
    window.show();
    bool visibleAfterClose = false;
    window.OnTick = [&] {
        window.reject();
        ProcessEventsFor(5);
        visibleAfterClose = window.isVisible();
    };
    window.StartPolling(1);
    // Ticks rises as the tick begins, so the wait is also for its end, when the close takes
    // effect.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Ticks >= 1 && !window.TickRunning(); }, 5000));
    QTest::qWait(20); // time for a timer that was not stopped to fire again
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(window.Ticks, 1) << "the timer stops with the window";
    EXPECT_FALSE(window.Timer1->isActive());
}

TEST(TModuleWindow, OpensWithTheFocusOnTheFirstInputNeverOnAButton)
{
    PollingWindow window;
    window.show();
    EXPECT_EQ(window.focusWidget(), window.Input);

    TForm12 address;
    address.show();
    EXPECT_EQ(address.focusWidget(), address.Edit1) << "Space must not press \"Zapsat\"";
}

TEST(TModuleWindow, SaysWhenThereIsNoLink)
{
    PollingWindow window;
    TData data{};
    SetDataDefaults(&data);
    // A missing record and one without an open link count alike. The cast gives both elements the
    // type TData *, so that the list type can be deduced.
    for (TData *shown : {static_cast<TData *>(nullptr), &data}) {
        window.Data = shown;
        EXPECT_TRUE(window.ReportMissingLink());
        EXPECT_EQ(window.StatusPanelText(), QStringLiteral(" Připojení k modulu není inicializováno."));
    }
    data.Connected = true;
    data.LinkHandle = 3;
    EXPECT_FALSE(window.ReportMissingLink());
}

} // namespace
