// The windows wait for their exchanges in a local event loop: what they do while a module
// holds an exchange back.

#include "tests/fakes/FakeAnalogInputs.h"
#include "tests/fakes/FakeModule.h"
#include "tests/ui/HeldExchange.h"

#include "link/ModuleCatalogue.h"
#include "module/ModuleExchange.h"

#include "ui/config/TForm12.h"
#include "ui/connection/TFormPripojeni.h"
#include "ui/live/TForm3.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace {

// Checks what the windows do while an exchange is outstanding: closing, repeated presses, moving,
// repainting and quitting. In most tests the fake driver's responder blocks in Hold, while the
// window's thread runs the step given to WhileHeld from a timer inside its local event loop; the
// exchange goes on once the step returns true. The step therefore has to be armed before the
// exchange starts, or Hold runs into its 10 s limit. The last test uses a plain delay instead and
// measures processor time.
constexpr int WaitMs = 10000;

class AnalogMonitorWait : public FakeLinkTest {
protected:
    // Showing the dialog starts the readings, so the tests set OnRequest and WhileHeld before
    // calling this.
    void ConnectAndShow()
    {
        Connect();
        Data.ModuleName = "KV-232   v.1.05";
        FakeDriver::SetErrorText(0, "Bez chyby");
        Inputs.Attach();
        Dialog.Data = &Data;
        Dialog.show();
    }

    FakeAnalogInputs Inputs;
    TForm3 Dialog;
    HeldExchange Held;
};

TEST_F(AnalogMonitorWait, ACloseDuringALongWaitIssuesNoFurtherRequestAndTakesEffectWhenTheExchangeReturns)
{
    Inputs.OnRequest = [&](int exchange) {
        if (exchange == 3)
            Held.Hold();
    };
    bool visibleAfterClose = false;
    Held.WhileHeld([&] {
        // Returning false keeps the exchange held and has the step tried again on the next timer
        // event, until the wait is long enough for the busy cursor.
        if (!BusyCursorShown())
            return false;
        Dialog.Button1->click();
        // Read right after the press: the window must still be there, because its exchange has not
        // returned.
        visibleAfterClose = Dialog.isVisible();
        return true;
    });
    ConnectAndShow();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog.isVisible(); }, WaitMs));
    EXPECT_TRUE(visibleAfterClose) << "the window stays until the exchange returns";
    EXPECT_FALSE(Dialog.TickRunning());
    EXPECT_EQ(Dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(Dialog.Timer1->isActive());
    // Gives a request sent by mistake after the close time to arrive before the exchanges are
    // counted.
    QTest::qWait(50);
    EXPECT_EQ(Inputs.Exchanges, 3) << "nothing after the exchange that was waited for";
}

TEST_F(AnalogMonitorWait, ALongWaitShowsTheBusyCursorUntilTheExchangeReturns)
{
    Inputs.OnRequest = [&](int exchange) {
        if (exchange == 1)
            Held.Hold();
    };
    bool busyShown = false;
    Held.WhileHeld([&] {
        busyShown = BusyCursorShown();
        return busyShown;
    });
    ConnectAndShow();

    // Waits for the whole tick and not just the held exchange, so the cursor and status text are
    // judged after all waiting is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Inputs.Exchanges >= 8 && !Dialog.TickRunning(); }, WaitMs));
    EXPECT_TRUE(busyShown);
    // Null means that no override cursor is left on the application's stack, so each one set was
    // also taken back.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Dialog.StatusPanelText(), QStringLiteral(" Bez chyby")) << "the status text is the usual one";
}

class ConfigDialogWait : public FakeLinkTest {
protected:
    void ConnectAndOpen()
    {
        Connect();
        FakeDriver::SetResponder([this](const std::array<std::uint8_t, 8> &request) {
            // Sends is still 0 while the first request is being answered, so only that one is held
            // and the later ones pass straight through.
            if (Module.Sends == 0)
                Held.Hold();
            return Module.Answer(request);
        });
        Dialog.Data = &Data;
        // An empty pause, so that the transfer loses no time between its steps.
        Dialog.SetTransferPause([] {});
        Dialog.show();
    }

    TForm12 Dialog;
    HeldExchange Held;
};

TEST_F(ConfigDialogWait, PressesDuringAWaitStartNoSecondTransfer)
{
    ConnectAndOpen();
    Dialog.Edit1->setText(QStringLiteral("12"));
    Held.WhileHeld([&] {
        // A click does nothing on a disabled button, so the two handlers are also called directly:
        // they have to refuse by themselves while a transfer runs.
        Dialog.Button1->click();
        Dialog.Button1Click();
        Dialog.Button2Click();
        return true;
    });
    // Returns only when the transfer is over, as the wait runs inside the handler; the checks
    // below need no waiting of their own.
    Dialog.Button1->click();

    EXPECT_EQ(Module.Sends, 4) << "one verified write of the address and the speed";
    EXPECT_EQ(Module.Memory[63], 12);
    EXPECT_EQ(Dialog.StatusPanelText(), QStringLiteral(" Konfigurace zapsána."));
    EXPECT_TRUE(Dialog.isVisible());
}

TEST_F(ConfigDialogWait, ACloseDuringALongWaitEndsTheTransferAfterThatExchange)
{
    ConnectAndOpen();
    Held.WhileHeld([&] {
        if (!BusyCursorShown())
            return false;
        Dialog.close();
        return true;
    });
    Dialog.Button2->click();

    // Only the held exchange was sent: the close stopped the transfer before its next request.
    EXPECT_EQ(Module.Sends, 1);
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_FALSE(Dialog.TransferRunning());
    EXPECT_EQ(Dialog.result(), QDialog::Rejected);
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a paint event and 0 for others; returning false passes the
        // event on, so the widget still paints.
        Paints += event->type() == QEvent::Paint;
        return false;
    }
};

TEST_F(FakeLinkTest, TheConnectionDialogMovesAndRepaintsWhileASilentModuleIsIdentified)
{
    FakeDriver::Reset();
    HeldExchange held;
    FakeDriver::SetResponder([&](const std::array<std::uint8_t, 8> &request) {
        if (request[1] == 200)
            held.Hold();
        FakeDriver::Reply silent;
        silent.Error = 9;
        return silent;
    });
    TFormPripojeni dialog;
    dialog.Data = &Data;
    dialog.show();
    // A window that is not exposed gets no paint events, so the counting below would have nothing
    // to count.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPoint to = dialog.geometry().topLeft() + QPoint(40, 30);
    PaintCounter painted(&dialog);
    bool moveAsked = false;
    bool movedAndPainted = false;
    held.WhileHeld([&] {
        // The first call only asks for the move and the repaint. Both take effect through later
        // events, so the count starts from zero here and the following calls look for the result.
        if (!moveAsked) {
            dialog.windowHandle()->setPosition(to);
            dialog.update();
            moveAsked = true;
            painted.Paints = 0;
            return false;
        }
        movedAndPainted = dialog.geometry().topLeft() == to && painted.Paints > 0;
        return movedAndPainted;
    });
    dialog.Button1Click();

    EXPECT_TRUE(movedAndPainted);
    EXPECT_EQ(FakeDriver::CallsOf("Send").size(), 1u) << "a silent module ends the identification";
}

// Counts only the time the calling thread spends on the processor, so sleeping or waiting adds
// almost nothing. For example, 2 s and 500000000 ns give 2500 ms.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return 1e3 * static_cast<double>(now.tv_sec) + 1e-6 * static_cast<double>(now.tv_nsec);
}

// Once the application quits, a local event loop ends at once whenever it is started: the rest of
// a long wait must not turn into a spin of them.
TEST_F(FakeLinkTest, AQuitDuringALongWaitWaitsForTheExchangeWithoutSpinning)
{
    // The quit comes at 400 ms and the answer at about 900 ms, which leaves some 500 ms of waiting
    // after the quit.
    constexpr auto Answer = std::chrono::milliseconds(900);
    constexpr int QuitMs = 400; // after the busy cursor
    TFormPripojeni dialog;      // a window: its thread waits in its event loop
    Connect();
    FakeDriver::SetResponder([&](const std::array<std::uint8_t, 8> &) {
        std::this_thread::sleep_for(Answer);
        return FakeDriver::Reply{};
    });
    double cpuAtQuit = 0;
    double cpuAtReturn = 0;
    // Starts at a value other than the expected 0, so a request that never ran cannot pass for a
    // success.
    std::uint8_t errorCode = 255;
    // Started from a timer so that the request runs inside exec, and the quit then arrives while
    // it waits in its nested loop.
    QTimer::singleShot(0, [&] {
        errorCode = RequestModule(TargetOf(Data), Command::Identify, 0).ErrorCode;
        cpuAtReturn = ThreadCpuMs();
    });
    QTimer::singleShot(QuitMs, [&] {
        cpuAtQuit = ThreadCpuMs();
        QCoreApplication::quit();
    });
    const auto started = std::chrono::steady_clock::now();
    // Cannot return before the request does, since the request's timer call is still on the stack
    // above it.
    QCoreApplication::exec();

    EXPECT_EQ(errorCode, 0) << "the exchange was waited for to its end";
    EXPECT_GE(std::chrono::steady_clock::now() - started, Answer);
    // A spin would take the whole half second left of the window's thread.
    EXPECT_LT(cpuAtReturn - cpuAtQuit, 100.0);
}

} // namespace
