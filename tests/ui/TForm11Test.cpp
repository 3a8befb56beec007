/*
 * Checks a live window that shows a 32-bit input word as four columns of eight digits with a
 * status text beneath. Most tests connect the link, attach the test module, open the window and
 * then change the module's fields while readings run on the link's thread. The tests then run the
 * event loop, for at most five seconds, until the labels and the status text match. Module and
 * window belong to the fixture and are used across both threads, so a test has to wait for a state
 * instead of expecting it at once.
 */
#include "tests/ui/LiveWordFixture.h"

#include "ui/live/TForm11.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <time.h>

#include <memory>

namespace {

// The columns of a zero word. The first string holds bits 0 to 7 and the last bits 24 to 31, each
// with its lowest bit first, which is the top row on the screen.
const std::array<std::string, 4> AllClear{"00000000", "00000000", "00000000", "00000000"};
constexpr std::uint8_t ReadValue = 0;

class TForm11Test : public LiveWordTest {
protected:
    void Open()
    {
        Dialog.Data = &Data;
        Dialog.show();
    }

    // The readings use the test's module on the link's thread: the window closes first.
    void TearDown() override
    {
        // Frees a reading that a test still holds, for example after an early assertion failure. A
        // close takes effect when the running exchange returns, so a held reading would make the
        // wait below time out.
        Module.Release = true;
        Dialog.reject();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Dialog.isVisible(); }, 5000));
        LiveWordTest::TearDown();
    }

    // Both conditions must hold in the same pass, so a right word beside an old status text keeps
    // waiting. The wait runs the event loop, which lets results from the link's thread reach the
    // labels. False means that five seconds passed without a match.
    bool Shows(const std::array<std::string, 4> &columns, const QString &status)
    {
        return QTest::qWaitFor(
            [&] { return ShownColumns(Dialog) == columns && Dialog.StatusPanelText() == status; }, 5000);
    }

    // Declared before the window and therefore destroyed after it, because the window's readings
    // use the module.
    LiveWordModule Module;
    TForm11 Dialog;
};

// Names are labels 1 + k and values labels 33 + k. Input 9, for example, has its name in Label10
// and its value in Label42, which lies on Panel2 because 9 / 8 + 1 is 2.
TEST_F(TForm11Test, ShowsEachInputBesideItsNameInFourColumnsOfEight)
{
    Open();
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Okamžité hodnoty digitálních vstupů"));
    EXPECT_EQ(Dialog.Button1->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(ShownColumns(Dialog), AllClear) << "every value starts as 0";

    for (int k = 0; k < BitWordBits; ++k) {
        SCOPED_TRACE(k);
        const QLabel *name = Dialog.Label(1 + k);
        const QLabel *value = Dialog.Label(33 + k);
        EXPECT_EQ(name->text(), QStringLiteral("DIN%1").arg(k));
        EXPECT_EQ(value->objectName(), QStringLiteral("Label%1").arg(33 + k));
        EXPECT_EQ(value->parentWidget()->objectName(), QStringLiteral("Panel%1").arg(k / 8 + 1));
        // Values lie on panels, so their own coordinates are relative to another parent. Both
        // boxes are mapped to the window before they are compared.
        const QRect nameBox(name->mapTo(&Dialog, QPoint(0, 0)), name->size());
        const QRect valueBox(value->mapTo(&Dialog, QPoint(0, 0)), value->size());
        EXPECT_NEAR(nameBox.center().y(), valueBox.center().y(), 1) << "on the row of its name";
        EXPECT_LT(nameBox.right(), valueBox.left());
        // Label 32 + k is the value of the previous input. Within a column it must lie higher; at
        // k = 8 it is Label40, the last value of the first column, and the name DIN8 must start
        // further right.
        if (k % 8 != 0) {
            EXPECT_GT(valueBox.top(), Dialog.Label(32 + k)->mapTo(&Dialog, QPoint(0, 0)).y())
                << "top to bottom";
        } else if (k > 0) {
            EXPECT_GT(nameBox.left(), Dialog.Label(32 + k)->mapTo(&Dialog, QPoint(0, 0)).x())
                << "next column";
        }
    }
}

TEST_F(TForm11Test, AGoodReadingShowsTheReplyWordAndTheDriversText)
{
    Data.ModuleAddress = 5;
    ConnectWithTexts();
    Module.Attach(ReadValue);
    Open();
    Data.ModuleAddress = 6; // the window keeps the address it was shown with
    // In 0x80000001 bit 0 is the top of the first column and bit 31 the bottom of the fourth. In
    // 0x00A500FF the low byte fills the first column, and 0xA5, bits 16 to 23, gives the third.
    const struct {
        std::uint32_t Word;
        std::array<std::string, 4> Columns;
    } cases[] = {
        {0x80000001, {"10000000", "00000000", "00000000", "00000001"}},
        {0x00A500FF, {"11111111", "00000000", "10100101", "00000000"}},
        {0x00000000, AllClear},
    };
    for (const auto &c : cases) {
        Module.Word = c.Word;
        EXPECT_TRUE(Shows(c.Columns, DriverSuccessText)) << std::hex << c.Word;
    }
    EXPECT_FALSE(Dialog.Timer1->isActive()) << "the readings run on the link's thread";
    for (const auto &call : FakeDriver::CallsOf("Send")) {
        // The first number is still 5 although the record changed to 6 after the window was shown.
        EXPECT_EQ(call.Request, (std::vector<std::int32_t>{5, 0, 64, 0, 0, 0, 0, 0}));
        EXPECT_NE(call.Thread, std::this_thread::get_id());
    }
}

TEST_F(TForm11Test, AFailedExchangeKeepsTheLastGoodWord)
{
    ConnectWithTexts();
    Module.Error = ModuleLostCode;
    Module.Attach(ReadValue);
    Open();
    // No good word has arrived yet, so the zeros from the start stay beside the error text.
    EXPECT_TRUE(Shows(AllClear, ModuleLostText));

    // The word is set while requests still fail, so the first reading that succeeds already
    // carries it.
    Module.Word = 0x80000001;
    Module.Error = 0;
    const std::array<std::string, 4> good{"10000000", "00000000", "00000000", "00000001"};
    ASSERT_TRUE(Shows(good, DriverSuccessText));
    Module.Word = 0;
    Module.Error = ModuleLostCode;
    EXPECT_TRUE(Shows(good, ModuleLostText));
    EXPECT_TRUE(Module.ReadingsShown(2)) << "polling goes on";
    EXPECT_EQ(ShownColumns(Dialog), good);
}

// Each reading hands the window one call at most, and one only when it shows something else.
TEST_F(TForm11Test, OnlyAReadingThatChangesSomethingReachesTheWindow)
{
    ConnectWithTexts();
    Module.Word = 0x80000001;
    Module.Attach(ReadValue);
    const HandOverCounter handOvers(&Dialog);
    Open();
    ASSERT_TRUE(Shows({"10000000", "00000000", "00000000", "00000001"}, DriverSuccessText));
    // Marks that only a new text would overwrite.
    Dialog.Label(33)->setText(QStringLiteral("a"));
    Dialog.Label(64)->setText(QStringLiteral("b"));
    Dialog.Label(40)->setText(QStringLiteral("c"));
    // How many calls the opening took is not checked; the later checks compare with this baseline.
    const int shown = handOvers.Count();
    ASSERT_TRUE(Module.ReadingsShown(5));
    EXPECT_EQ(handOvers.Count(), shown) << "an unchanged reading costs the window nothing";
    EXPECT_EQ(Dialog.Label(33)->text(), QStringLiteral("a"));

    // This differs from the previous word in bit 7 alone, and bit 7 is shown by label 33 + 7 = 40.
    // The mark there must go while the marks on bits 0 and 31 stay.
    Module.Word = 0x80000081;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Dialog.Label(40)->text() == QStringLiteral("1"); }, 5000));
    // Further readings give a needless second call the chance to be counted.
    ASSERT_TRUE(Module.ReadingsShown(3));
    EXPECT_EQ(handOvers.Count(), shown + 1);
    EXPECT_EQ(Dialog.Label(33)->text(), QStringLiteral("a")) << "an unchanged bit's label is not set";
    EXPECT_EQ(Dialog.Label(64)->text(), QStringLiteral("b"));

    Module.Error = ModuleLostCode;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Dialog.StatusPanelText() == ModuleLostText; }, 5000));
    ASSERT_TRUE(Module.ReadingsShown(3));
    EXPECT_EQ(handOvers.Count(), shown + 2) << "a repeated failure is shown once";
}

TEST_F(TForm11Test, WithoutAnInitialisedLinkNothingIsSent)
{
    Open();
    // The timer's handler is called directly, so the status can be checked without waiting for a
    // tick.
    Dialog.Timer1Timer();
    EXPECT_EQ(Dialog.StatusPanelText(), NoLinkText) << "not connected";

    Connect();
    Data.LinkHandle = 0;
    Dialog.Timer1Timer();
    EXPECT_EQ(Dialog.StatusPanelText(), NoLinkText) << "connected, but handle 0";
    EXPECT_TRUE(Dialog.Timer1->isActive()) << "the check repeats at the timer rate";
    EXPECT_EQ(Dialog.Timer1->interval(), 10);
    // Nothing in the test restores the text after this mark, so its return proves that the running
    // timer repeats the check.
    Dialog.findChild<QLabel *>(QStringLiteral("StatusPanel0"))->setText(QStringLiteral("x"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Dialog.StatusPanelText() == NoLinkText; }, 5000));
    EXPECT_EQ(Sends(), 0u);
    EXPECT_FALSE(Dialog.LinkPollingRunning());

    // A handle other than 0 passes the check for a missing link, so a request is tried and its
    // failure text replaces the message. The count of sends stays 0 and the timer keeps running
    // for another attempt.
    Data.LinkHandle = 99; // a handle the driver never issued
    Dialog.Timer1Timer();
    EXPECT_NE(Dialog.StatusPanelText(), NoLinkText);
    EXPECT_NE(Dialog.StatusPanelText().trimmed(), QString()) << "the failed request says why";
    EXPECT_TRUE(Dialog.Timer1->isActive());
    EXPECT_EQ(Sends(), 0u);

    TForm11 withoutData;
    withoutData.show();
    withoutData.Timer1Timer();
    EXPECT_EQ(withoutData.StatusPanelText(), QStringLiteral(" ")) << "no record: nothing at all";
}

TEST_F(TForm11Test, TheNextReadingComes10MsAfterThePreviousEnded)
{
    ConnectWithTexts();
    // With readings of 4 ms, a fixed period of 10 ms would leave about 6 ms between an end and the
    // next start. The check for 10 ms therefore tells a pause after the end from a fixed period.
    Module.ReadingTookMs = 4;
    Module.Attach(ReadValue);
    Open();
    constexpr int Readings = 8;
    // The times are read after this wait, so the first eight entries are filled before the loop
    // uses them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Module.TimesKept >= Readings; }, 5000));
    for (int k = 1; k < Readings; ++k) {
        SCOPED_TRACE(k);
        EXPECT_GE(Module.Began[std::size_t(k)] - Module.Ended[std::size_t(k - 1)],
                  std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(Dialog.Timer1->isActive());

    Dialog.Button1->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Dialog.isVisible(); }, 5000));
    EXPECT_FALSE(Dialog.LinkPollingRunning());
}

TEST_F(TForm11Test, ACloseDuringALongReadingTakesEffectWhenItReturns)
{
    ConnectWithTexts();
    // The second reading is held. The first has then shown word 1, which sets Label33 and leaves
    // Label34 at 0.
    Module.HoldReading = 2;
    Module.Word = 0x1;
    Module.Attach(ReadValue);
    Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Module.Reads == 2; }, 5000));
    // Changed while the reading is held, so the held reading returns 2. Its bit 1 turns Label34 to
    // 1, which shows that the last result is displayed although the close was already requested.
    Module.Word = 0x2;
    Dialog.reject();
    QTest::qWait(30);
    EXPECT_TRUE(Dialog.isVisible()) << "the exchange is still running";
    Module.Release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog.isVisible(); }, 5000));
    EXPECT_EQ(Dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Dialog.Label(34)->text(), QStringLiteral("1")) << "the reading that returned is shown";
    // Several polling intervals of 10 ms fit in here, so a further request would raise the count.
    QTest::qWait(50);
    EXPECT_EQ(Module.Reads, 2) << "no request after the close";
}

// Processor time of the calling thread alone, in milliseconds; work on the link's thread does not
// count. For example, 2 s and 500000 ns give 2000.5.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// As when the application quits during a silent module's wait: the window goes while a reading
// runs, and its end waits for the exchange without spinning.
TEST_F(TForm11Test, AWindowDestroyedDuringALongReadingWaitsWithoutSpinning)
{
    ConnectWithTexts();
    Module.HoldReading = 1;
    Module.Attach(ReadValue);
    auto window = std::make_unique<TForm11>();
    window->Data = &Data;
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Module.Reads == 1; }, 5000));
    // The release needs its own thread, because this one is blocked in the window's destructor
    // until the reading returns.
    std::thread releaser([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Module.Release = true;
    });
    const auto began = std::chrono::steady_clock::now();
    const double cpuBefore = ThreadCpuMs();
    window.reset();
    const double cpuMs = ThreadCpuMs() - cpuBefore;
    const auto took = std::chrono::steady_clock::now() - began;
    releaser.join();
    // The limit is below the 200 ms sleep because the sleep may begin before the start time is
    // taken. A busy wait would use processor time close to the whole wait, far over the 50 ms
    // allowed below.
    EXPECT_GE(took, std::chrono::milliseconds(150)) << "the end waited for the exchange";
    EXPECT_LT(cpuMs, 50.0) << "and did not spin meanwhile";
    QTest::qWait(30);
    EXPECT_EQ(Module.Reads, 1) << "no request after the end";
}

} // namespace
