/*
 * Checks the window that polls a 32-bit status register over the link and shows one name and one
 * value label per bit. A fake module answers the readings on the link's thread, while the test's
 * thread runs the window's events and waits for labels and status text to change. The tests steer
 * that module through its shared fields: the word, an error, the length of a reading, and a hold
 * that lasts until Release is set. Because readings use the module from the other thread, the
 * window has to be closed before the fixture goes away.
 */
#include "tests/ui/LiveWordFixture.h"

#include "ui/common/LinkJob.h"
#include "ui/live/TForm15.h"

#include <QAccessible>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace {

// These two numbers come second in the request sent to the driver, after the module's address.
constexpr std::uint8_t ReadStatus = 100;
constexpr std::uint8_t ClearStatus = 101;

class TForm15Test : public LiveWordTest {
protected:
    void Open()
    {
        Dialog.Data = &Data;
        Dialog.show();
    }

    // The readings use the test's module on the link's thread: the window closes first.
    void TearDown() override
    {
        // A reading may still be held when a test ends. It has to be let go first, since the close
        // takes effect only after the running exchange has returned.
        Module.Release = true;
        Dialog.reject();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Dialog.isVisible(); }, 5000));
        LiveWordTest::TearDown();
    }

    bool Shows(const std::set<QString> &names, const QString &status)
    {
        // Bits and status must match at the same moment. The wait runs the window's events
        // meanwhile, which the results from the link's thread need in order to be shown.
        return QTest::qWaitFor([&] { return NamesShownSet() == names && Dialog.StatusPanelText() == status; },
                               5000);
    }

    // The names beside the values that read "1".
    std::set<QString> NamesShownSet() const
    {
        std::set<QString> names;
        for (int k = 0; k < BitWordBits; ++k) {
            // Labels 1 to 32 carry the names and 33 to 64 the values. The bit number is added
            // because many bits share the name "---": bits 8 and 31 become "---@8" and "---@31"
            // and stay two entries in the set.
            if (Dialog.Label(33 + k)->text() == QStringLiteral("1"))
                names.insert(Dialog.Label(1 + k)->text() + QStringLiteral("@%1").arg(k));
        }
        return names;
    }

    // Declared before the dialog, so the dialog is destroyed first and the module outlives its
    // user.
    LiveWordModule Module;
    TForm15 Dialog;
};

TEST_F(TForm15Test, NamesFiveBitsAndStartsAtZero)
{
    Open();
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Status registr"));
    EXPECT_EQ(Dialog.Button1->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(Dialog.Button2->text(), QStringLiteral("Vynulovat"));
    const char *named[8] = {"---", "FN", "PRF", "---", "PWR", "RST", "ERR24", "---"};
    // Only bits below 8 have an entry in the table; the other 24 must read "---".
    for (int k = 0; k < BitWordBits; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Dialog.Label(1 + k)->text(), QString::fromLatin1(k < 8 ? named[k] : "---"));
        EXPECT_EQ(Dialog.Label(33 + k)->text(), QStringLiteral("0"));
        QAccessibleInterface *value = QAccessible::queryAccessibleInterface(Dialog.Label(33 + k));
        EXPECT_EQ(value->text(QAccessible::Name), QStringLiteral("0"));
        EXPECT_EQ(value->text(QAccessible::Description), Dialog.Label(1 + k)->text());
    }
}

TEST_F(TForm15Test, ShowsTheRegisterBesideTheBitNames)
{
    ConnectWithTexts();
    Module.Attach(ReadStatus, ClearStatus);
    Open();
    // 0x74 is 0x40 + 0x20 + 0x10 + 0x04, so bits 6, 5, 4 and 2. 0x80000100 sets bits 31 and 8,
    // both without a name of their own.
    const struct {
        std::uint32_t Word;
        std::set<QString> Set;
    } cases[] = {
        {0x00000002, {"FN@1"}},
        {0x00000074, {"PRF@2", "PWR@4", "RST@5", "ERR24@6"}},
        {0x80000100, {"---@8", "---@31"}},
    };
    for (const auto &c : cases) {
        Module.Word = c.Word;
        EXPECT_TRUE(Shows(c.Set, DriverSuccessText)) << std::hex << c.Word;
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Dialog.Label(33 + 8))->text(QAccessible::Name),
              QStringLiteral("1"))
        << "a screen reader reads the value shown now";
    // Bits 8 and 31: the first row of the second column, the last row of the fourth.
    EXPECT_EQ(Dialog.Label(41)->parentWidget()->objectName(), QStringLiteral("Panel2"));
    EXPECT_EQ(Dialog.Label(64)->parentWidget()->objectName(), QStringLiteral("Panel4"));
    for (const auto &call : FakeDriver::CallsOf("Send"))
        EXPECT_EQ(call.Request, (std::vector<std::int32_t>{1, 100, 0, 0, 0, 0, 0, 0}));

    // The word changes together with the error: if the window took over the word of a failed
    // reading, the two bits would vanish.
    Module.Word = 0;
    Module.Error = ModuleLostCode;
    EXPECT_TRUE(Shows({"---@8", "---@31"}, ModuleLostText)) << "an error keeps the last good state";
}

// Readings of 8 ms begin every 10 ms; after one of 35 ms the next begins at once, and the one
// after it a period later: the periods missed meanwhile are not caught up.
TEST_F(TForm15Test, ThePeriodRunsOnAndMissedPeriodsAreDropped)
{
    using std::chrono::milliseconds;
    ConnectWithTexts();
    // Shorter than the 10 ms period, so a reading ends before the next one is due.
    Module.ReadingTookMs = 8;
    Module.Attach(ReadStatus, ClearStatus);
    Open();
    constexpr int Steady = 10;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Module.TimesKept >= Steady; }, 5000));
    const auto &began = Module.Began;
    const auto &ended = Module.Ended;
    // Start times are measured from the second reading, with 2 ms of tolerance: the last one, k =
    // 9, must begin at least 8 * 10 - 2 = 78 ms after it. The upper bound below allows 9 * 15 =
    // 135 ms in all, while waiting a full period after each reading would need about 162 ms.
    for (int k = 2; k < Steady; ++k)
        EXPECT_GE(began[std::size_t(k)] - began[1], (k - 1) * milliseconds(10) - milliseconds(2)) << k;
    // Reading after reading would take 18 ms each.
    EXPECT_LT(began[Steady - 1] - began[0], (Steady - 1) * milliseconds(15))
        << "the next period does not wait for the end of a reading";
    EXPECT_FALSE(Dialog.Timer1->isActive()) << "the readings run on the link's thread";

    Module.ReadingTookMs = 35;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Module.Reads >= Steady + 2; }, 5000));
    // Short readings from here on make a catch-up visible: missed periods would then start
    // readings almost back to back.
    Module.ReadingTookMs = 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Module.TimesKept >= Steady + 5; }, 5000));
    // Looks for the first long reading from the end of the steady part. The limit of 30 ms
    // separates the 35 ms readings from those of 8 ms and 1 ms.
    std::size_t longOne = Steady;
    while (ended[longOne] - began[longOne] < milliseconds(30))
        ++longOne;
    ASSERT_LT(longOne, std::size_t(Steady + 2));
    std::size_t next = longOne + 1;
    while (ended[next] - began[next] >= milliseconds(30))
        ++next; // a second long one, begun before the test shortened them
    // The last check needs the start of the reading after this one, so its times must already be
    // recorded.
    ASSERT_LT(next + 1, std::size_t(Module.TimesKept));
    EXPECT_LT(began[next] - ended[next - 1], milliseconds(10)) << "one reading follows at once";
    EXPECT_GE(began[next + 1] - began[next], milliseconds(5)) << "no reading catches up";
}

TEST_F(TForm15Test, AClearShowsOnlyItsFailureAndTheNextReadingShowsAgain)
{
    ConnectWithTexts();
    FakeDriver::SetErrorText(9, "Nelze vynulovat");
    Module.Word = 0x30;
    // Holds the reading that follows the clear, which leaves time to look at the window before a
    // new result replaces what it shows.
    Module.HoldAfterClear = true;
    Module.Attach(ReadStatus, ClearStatus);
    Open();
    ASSERT_TRUE(Shows({"PWR@4", "RST@5"}, DriverSuccessText));
    Module.Error = ModuleLostCode;
    ASSERT_TRUE(Shows({"PWR@4", "RST@5"}, ModuleLostText));

    Dialog.Button2->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Module.Clears == 1 && Module.Reading; }, 5000));
    // Delivers whatever the clear may have queued for the window, so that the next check would
    // notice it.
    QCoreApplication::processEvents();
    EXPECT_EQ(Dialog.StatusPanelText(), ModuleLostText) << "the clear itself shows nothing";
    EXPECT_EQ(NamesShownSet(), (std::set<QString>{"PWR@4", "RST@5"}));
    Module.Word = 0;
    Module.Error = 0;
    Module.Release = true;
    EXPECT_TRUE(Shows({}, DriverSuccessText)) << "the next reading shows the cleared register";
    const std::vector<FakeDriver::Call> sends = FakeDriver::CallsOf("Send");
    EXPECT_EQ(std::count_if(sends.begin(), sends.end(),
                            [](const auto &call) {
                                return call.Request == std::vector<std::int32_t>{1, 101, 0, 0, 0, 0, 0, 0};
                            }),
              1);

    Module.ClearError = 9;
    // The next reading must be held again, or its success would replace the failure text before
    // the test sees it.
    Module.Release = false;
    Dialog.Button2->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Dialog.StatusPanelText() == QStringLiteral(" Nelze vynulovat"); }, 5000))
        << "a failed clear says why";
    Module.Release = true;
    EXPECT_TRUE(Shows({}, DriverSuccessText)) << "the next reading replaces it, although it reads the same";
}

TEST_F(TForm15Test, AClearRunsBetweenTwoReadings)
{
    ConnectWithTexts();
    Module.ReadingTookMs = 3;
    Module.Attach(ReadStatus, ClearStatus);
    Open();
    for (int k = 1; k <= 5; ++k) {
        // Waiting for a reading first puts each clear into running polling, where it could meet a
        // reading in progress.
        ASSERT_TRUE(Module.ReadingsShown(1));
        Dialog.Button2->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Module.Clears == k && !Dialog.JobRunning(); }, 5000));
    }
    EXPECT_FALSE(Module.ClearDuringReading);
    const int readsAfterClears = Module.Reads;
    EXPECT_TRUE(QTest::qWaitFor([&] { return Module.Reads > readsAfterClears + 2; }, 5000))
        << "polling goes on";
    for (const auto &call : FakeDriver::CallsOf("Send"))
        EXPECT_NE(call.Thread, std::this_thread::get_id()) << "all on the link's thread";
}

TEST_F(TForm15Test, ClearNeedsALinkAndNeverComesFromEnter)
{
    Open();
    Dialog.Button2->click();
    EXPECT_EQ(Dialog.StatusPanelText(), NoLinkText);
    Connect();
    // Connected but with a handle of zero counts as no link too, for the button as well as for the
    // timer.
    Data.LinkHandle = 0;
    Dialog.Button2Click();
    EXPECT_EQ(Dialog.StatusPanelText(), NoLinkText);
    Dialog.Timer1Timer();
    EXPECT_EQ(Sends(), 0u);

    Data.LinkHandle = 1;
    // With the timer stopped, a request counted after this line could only come from the Enter
    // key.
    Dialog.Timer1->stop();
    QTest::keyClick(&Dialog, Qt::Key_Return);
    EXPECT_EQ(Sends(), 0u);
    EXPECT_TRUE(Dialog.isVisible());
}

TEST_F(TForm15Test, ACloseDuringALongReadingTakesEffectWhenItReturns)
{
    ConnectWithTexts();
    // The second reading stays in the module until Release is set, so the close falls into a
    // running exchange.
    Module.HoldReading = 2;
    Module.Word = 0x1;
    Module.Attach(ReadStatus, ClearStatus);
    Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Module.Reads == 2; }, 5000));
    // Set while the second reading is held, so the error shown at the end proves that this very
    // reading was still displayed.
    Module.Error = ModuleLostCode;
    Dialog.reject();
    Dialog.Button2->click();
    QTest::qWait(30);
    EXPECT_TRUE(Dialog.isVisible()) << "the exchange is still running";
    Module.Release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog.isVisible(); }, 5000));
    EXPECT_EQ(Dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Dialog.StatusPanelText(), ModuleLostText) << "the reading that returned is shown";
    // Several 10 ms periods pass here, enough for a further reading or the pressed clear to show
    // up if the close had not stopped them.
    QTest::qWait(50);
    EXPECT_EQ(Module.Reads, 2) << "no request after the close";
    EXPECT_EQ(Module.Clears, 0) << "nor a clear pressed while closing";
}

} // namespace
