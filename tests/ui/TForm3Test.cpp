/*
 * Checks the window that polls a module's analog inputs, shows their values and feeds a trend
 * window. A tick runs as a series of exchanges on the link's thread: the first tick reads the
 * input ranges and then the values, later ones the values only. The finished result is handed to
 * the window's thread, so the tests wait on the polling counters and then compare labels, status
 * text and the number of exchanges. HoldExchange() can stop an exchange in the middle, and the
 * atomic flags Holding and Release connect it with the test's thread.
 */
#include "tests/fakes/FakeAnalogInputs.h"
#include "tests/fakes/FakeModule.h"

#include "platform/DecimalSeparator.h"
#include "ui/live/TForm3.h"
#include "ui/live/TTrendWindow.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Must be well above the 400 ms polling period, since some tests wait for several ticks.
constexpr int TickWaitMs = 3000;

class TForm3Test : public FakeLinkTest {
protected:
    void SetUp() override
    {
        FakeLinkTest::SetUp();
        // The expected texts use a decimal comma, so the separator is fixed here and does not
        // depend on the machine's settings.
        SetDecimalSeparator(',');
        Data.ModuleAddress = 6;
        Data.ModuleName = "KV-232   v.1.05";
    }

    // A tick uses the test's inputs on the link's thread: the window closes first.
    void TearDown() override
    {
        // Lets go of an exchange that a test may have left held; otherwise the close would wait
        // for it.
        Release = true;
        Dialog.reject();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Dialog.isVisible(); }, TickWaitMs));
        // Takes the override back, so that the comma does not reach tests of other windows.
        SetDecimalSeparator(std::nullopt);
        FakeLinkTest::TearDown();
    }

    void ConnectAndShow()
    {
        // The link, the error texts and the answering inputs are in place before the window is
        // shown, because its first tick uses all of them.
        Connect();
        FakeDriver::SetErrorText(0, "Bez chyby");
        FakeDriver::SetErrorText(Inputs.FailingError, "Modul neodpovídá");
        Inputs.Attach();
        Dialog.Data = &Data;
        Dialog.show();
    }

    // In an exchange on the link's thread: holds it until the test lets it go, at most 10 s.
    void HoldExchange()
    {
        // Holding tells the test's thread that the exchange has arrived here. Release is not set
        // back, so once it is set a later call returns almost at once.
        Holding = true;
        for (int k = 0; k < 10000 && !Release; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Holding = false;
    }

    // Waits until the window has been handed that many ticks' results, and has shown them.
    bool WaitForTicks(std::uint64_t ticks)
    {
        const bool handedOver =
            QTest::qWaitFor([&] { return Dialog.LinkPollingCounts().HandedOver >= ticks; }, TickWaitMs);
        // The counter can rise before the window has handled the result posted to it. Sending the
        // posted events now makes the labels match the counter.
        QCoreApplication::sendPostedEvents();
        return handedOver;
    }

    QStringList ValueTexts() const
    {
        QStringList texts;
        for (const QLabel *label : Dialog.ValueLabels())
            texts << label->text();
        return texts;
    }

    // The dialog is the last member and is destroyed first, while the inputs and flags used by its
    // polling still exist.
    FakeAnalogInputs Inputs;
    std::atomic<bool> Holding = false;
    std::atomic<bool> Release = false;
    TForm3 Dialog;
};

TEST_F(TForm3Test, ComponentsCarryTheirFormNamesAndTexts)
{
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Okamžité hodnoty analogových vstupů"));
    // The label numbers follow the form, not the inputs: Label5 and Label9 are the two headings,
    // so captions and values cannot be found by counting.
    const struct {
        const char *Caption;
        const char *Value;
        const char *Panel;
    } rows[] = {{"Label1", "Label18", "Panel1"}, {"Label2", "Label19", "Panel1"},
                {"Label3", "Label20", "Panel1"}, {"Label4", "Label21", "Panel1"},
                {"Label6", "Label11", "Panel2"}, {"Label7", "Label12", "Panel2"},
                {"Label8", "Label13", "Panel2"}, {"Label10", "Label14", "Panel2"}};
    Dialog.show();
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE(rows[n].Value);
        const auto *caption = Dialog.findChild<QLabel *>(rows[n].Caption);
        const auto *value = Dialog.findChild<QLabel *>(rows[n].Value);
        ASSERT_TRUE(caption && value);
        EXPECT_EQ(value, Dialog.ValueLabels()[n]);
        EXPECT_EQ(caption->text(), QStringLiteral("AIN%1").arg(n));
        EXPECT_EQ(value->text(), QString());
        EXPECT_EQ(value->parent(), Dialog.findChild<QFrame *>(rows[n].Panel));
        EXPECT_TRUE(value->alignment() & Qt::AlignRight);
        // The centres are compared in the dialog's coordinates, because a label's own coordinates
        // start at its own corner.
        const int captionLine = caption->mapTo(&Dialog, caption->rect().center()).y();
        const int valueLine = value->mapTo(&Dialog, value->rect().center()).y();
        EXPECT_NEAR(captionLine, valueLine, 1) << "each caption stands on the line of its value";
    }
    for (const char *heading : {"Label9", "Label5"})
        EXPECT_EQ(Dialog.findChild<QLabel *>(heading)->text(), QStringLiteral("Hodnota"));
    EXPECT_EQ(Dialog.findChild<QPushButton *>("Button1")->text(), QStringLiteral("Cancel"));
    const auto *timer = Dialog.findChild<QTimer *>("Timer1");
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive()) << "polling runs from creation";
    EXPECT_EQ(timer->interval(), 400);
}

TEST_F(TForm3Test, ShowsTheValuesOfAFourInputModuleInItsUnits)
{
    Inputs.Ranges = {4, 4, 4, 4};
    // The first three bytes are the number, low byte first, and the fourth the decimals, in
    // amperes. 0x04D2 = 1234 with 5 decimals is 0.01234 A, shown as 12,340 mA. In the second value
    // only the top bit is set, and it shows as zero, not as a large number. 0x0186A0 = 100000 with
    // 7 decimals gives 10,000 mA.
    Inputs.Values = {FakeAnalogInputs::Bytes{0xD2, 0x04, 0x00, 5},
                     {0x00, 0x00, 0x80, 6},
                     {0xA0, 0x86, 0x01, 7},
                     {0x20, 0x4E, 0x00, 6}};
    ConnectAndShow();
    EXPECT_EQ(Dialog.MonitorState().ModuleAddress, 6);
    ASSERT_TRUE(WaitForTicks(1));
    // Four ranges and four values make eight exchanges. The four inputs that this module does not
    // have show dashes.
    EXPECT_EQ(Inputs.Exchanges, 8) << "the ranges once, then the values";
    EXPECT_EQ(ValueTexts(), (QStringList{"12,340 mA", "0,000 mA", "10,000 mA", "20,000 mA", "---      ",
                                         "---      ", "---      ", "---      "}));
    EXPECT_EQ(Dialog.StatusPanelText(), QStringLiteral(" Bez chyby"));
    EXPECT_EQ(SendRequest(0).at(0), 6) << "to the address copied when shown";

    // A screen reader reads each value, with the input it belongs to.
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE(n);
        QAccessibleInterface *value = QAccessible::queryAccessibleInterface(Dialog.ValueLabels()[n]);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->text(QAccessible::Name), ValueTexts()[n]);
        EXPECT_EQ(value->text(QAccessible::Description), QStringLiteral("AIN%1").arg(n));
    }
}

// The tick runs on the link's thread, which times the next one: the window's events run meanwhile.
TEST_F(TForm3Test, ATickRunsOnTheLinksThreadWhileTheWindowsEventsRun)
{
    using Clock = std::chrono::steady_clock;
    // Written on the link's thread and read on the test's thread, hence atomic.
    std::atomic<Clock::rep> lastExchange = 0;
    std::atomic<Clock::rep> pauseBetweenTicks = 0;
    Inputs.OnRequest = [&](int exchange) {
        if (exchange == 1)
            HoldExchange();
        const Clock::rep now = Clock::now().time_since_epoch().count();
        // The first tick takes eight exchanges, so the ninth opens the second tick, and the time
        // since the eighth is the pause between the two.
        if (exchange == 9)
            pauseBetweenTicks = now - lastExchange;
        lastExchange = now;
    };
    constexpr int SlowExchangeMs = 150;
    int eventsDuringTheHeldExchange = 0;
    QElapsedTimer held;
    QTimer sampler;
    // Samples the window's event loop. The exchange is let go only after 150 ms and at least 20
    // timer events, so the hold is long enough to show that the window was not blocked.
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (!Holding)
            return;
        if (++eventsDuringTheHeldExchange == 1)
            held.start();
        if (held.elapsed() >= SlowExchangeMs && eventsDuringTheHeldExchange >= 20)
            Release = true;
    });
    sampler.start(1);
    ConnectAndShow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Inputs.Exchanges >= 9; }, TickWaitMs));
    EXPECT_GE(eventsDuringTheHeldExchange, 20);
    EXPECT_TRUE(Dialog.LinkPollingRunning());
    EXPECT_FALSE(Dialog.Timer1->isActive()) << "the window's timer only serves a window without a link";
    // A period counted from the slow tick's start would have ended before the tick did; a coarse
    // timer may fire 5 % early.
    EXPECT_GT(std::chrono::nanoseconds(Clock::duration(pauseBetweenTicks.load())),
              std::chrono::milliseconds(350))
        << "a new period starts when the tick ends";
}

// The close stops the tick's further requests and takes effect when the exchange returns.
TEST_F(TForm3Test, ACloseDuringATickTakesEffectWhenTheExchangeReturns)
{
    // Stops the first tick at its second exchange. Had it gone on after the close, the exchange
    // counter would pass 2.
    Inputs.OnRequest = [&](int exchange) {
        if (exchange == 2)
            HoldExchange();
    };
    ConnectAndShow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Holding.load(); }, TickWaitMs));
    Dialog.Button1->click();
    QTest::qWait(30);
    EXPECT_TRUE(Dialog.isVisible()) << "the exchange is still running";
    Release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog.isVisible(); }, TickWaitMs));
    EXPECT_EQ(Dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(Dialog.Timer1->isActive());
    QTest::qWait(50);
    EXPECT_EQ(Inputs.Exchanges, 2) << "no request after the close";
    EXPECT_EQ(Dialog.Label18->text(), QString()) << "a tick cut short shows nothing";
}

TEST_F(TForm3Test, AFailedRequestKeepsTheValuesAndPollingGoesOn)
{
    // 0x3039 is 12345, which with 3 decimals reads 12,345 V.
    Inputs.Values.fill({0x39, 0x30, 0x00, 3});
    ConnectAndShow();
    ASSERT_TRUE(WaitForTicks(1));
    const QStringList shown = ValueTexts();
    ASSERT_EQ(shown.front(), QStringLiteral("12,345 V"));

    Inputs.Values.fill({0x01, 0x00, 0x00, 0});
    // The second tick uses exchanges 9 to 12, and the eleventh fails. Two inputs have already
    // returned the new value 1 by then, yet the window must keep all the old texts.
    Inputs.FailingExchange = 8 + 3;
    ASSERT_TRUE(WaitForTicks(2));
    EXPECT_EQ(ValueTexts(), shown);
    EXPECT_EQ(Dialog.StatusPanelText(), QStringLiteral(" Modul neodpovídá"));
    EXPECT_TRUE(Dialog.LinkPollingRunning());

    ASSERT_TRUE(WaitForTicks(3));
    // The failed tick ends at its third request, and the next one needs four. The ranges are not
    // read again after a failure.
    EXPECT_EQ(Inputs.Exchanges, 8 + 3 + 4) << "the next tick reads the values only";
    EXPECT_EQ(Dialog.Label18->text(), QStringLiteral("1 V"));
    EXPECT_EQ(Dialog.StatusPanelText(), QStringLiteral(" Bez chyby"));
}

TEST_F(TForm3Test, TheTrendTakesEveryTickThatReadAllValuesAndAsksTheModuleNothing)
{
    EXPECT_EQ(Dialog.TrendButton->text(), QStringLiteral("Trend…"));
    Inputs.Ranges = {4, 4, 4, 4};
    Inputs.Values.fill({0xD2, 0x04, 0x00, 5}); // 12.34 mA
    ConnectAndShow();
    ASSERT_TRUE(WaitForTicks(1));
    ASSERT_EQ(Dialog.Trend().Size(), 1u);
    EXPECT_EQ(Dialog.Trend().InputCount(), 4);
    EXPECT_EQ(Dialog.Trend().InputUnits()[0], "mA");
    EXPECT_FLOAT_EQ(Dialog.Trend().At(0).Values[3], 12.34f);

    Dialog.TrendButton->click();
    TTrendWindow *trend = Dialog.TrendWindow();
    ASSERT_TRUE(trend != nullptr && trend->isVisible());
    EXPECT_EQ(trend->Series[0]->count(), 1) << "what was read before the window opened";

    // The second tick breaks off at its second value, so it adds no sample and the next good tick
    // is marked as following a gap.
    Inputs.FailingExchange = 8 + 2;
    ASSERT_TRUE(WaitForTicks(2));
    EXPECT_EQ(Dialog.Trend().Size(), 1u) << "a failed tick leaves a gap";
    ASSERT_TRUE(WaitForTicks(3));
    ASSERT_EQ(Dialog.Trend().Size(), 2u);
    EXPECT_FALSE(Dialog.Trend().At(0).AfterGap);
    EXPECT_TRUE(Dialog.Trend().At(1).AfterGap);
    // The series holds just the newest stretch. The sample from before the gap has moved to
    // EarlierStretches, so each part has one point and no line joins them.
    EXPECT_EQ(trend->Series[0]->count(), 1) << "no line across the failed tick";
    ASSERT_EQ(trend->EarlierStretches[0].size(), 1u);
    EXPECT_EQ(trend->EarlierStretches[0][0]->count(), 1);
    // Eight exchanges, two of the broken tick and four of the third: with the trend window open
    // there are no others.
    EXPECT_EQ(Inputs.Exchanges, 8 + 2 + 4) << "the trend has no poller of its own";
    const TLinkPolling::TCounts counts = Dialog.LinkPollingCounts();
    EXPECT_EQ(counts.HandedOver, counts.Readings) << "each tick reaches the trend";

    Dialog.TrendButton->click();
    EXPECT_EQ(Dialog.TrendWindow(), trend) << "one trend window per monitor";
}

TEST_F(TForm3Test, WithoutALinkItSaysSoAndKeepsPolling)
{
    // Connected is set but the handle is zero, so the window has to judge by the handle as well.
    Data.Connected = true;
    Data.LinkHandle = 0;
    Dialog.Data = &Data;
    Dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog.StatusPanelText().trimmed().isEmpty(); }, TickWaitMs));
    EXPECT_EQ(Dialog.StatusPanelText(), QStringLiteral(" Připojení k modulu není inicializováno."));
    EXPECT_TRUE(Dialog.Timer1->isActive());
    EXPECT_TRUE(FakeDriver::CallsOf("Send").empty());
    EXPECT_EQ(Dialog.Label18->text(), QString());
}

} // namespace
