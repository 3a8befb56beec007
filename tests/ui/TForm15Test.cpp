#include "tests/ui/LiveWordFixture.h"

#include "ui/common/LinkJob.h"
#include "ui/live/TForm15.h"

#include <QAccessible>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace {

class TForm15Test : public LiveWordTest {
protected:
    void Open()
    {
        Dialog.Data = &Data;
        Dialog.show();
    }

    // A tick's job may still run on the link's worker, where the test's responder uses the test's
    // variables: the window closes once it returns, before they go.
    void CloseAfterTheTick()
    {
        Dialog.reject();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Dialog.isVisible(); }, 5000));
    }

    void Tick(const TBitWord &word)
    {
        QueueWord(word);
        Dialog.Timer1Timer();
    }

    // The names beside the values that read "1".
    std::set<QString> NamesShownSet() const
    {
        std::set<QString> names;
        for (int k = 0; k < BitWordBits; ++k) {
            if (Dialog.Label(33 + k)->text() == QStringLiteral("1"))
                names.insert(Dialog.Label(1 + k)->text() + QStringLiteral("@%1").arg(k));
        }
        return names;
    }

    TForm15 Dialog;
};

TEST_F(TForm15Test, NamesFiveBitsAndStartsAtZero)
{
    Open();
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Status registr"));
    EXPECT_EQ(Dialog.Button1->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(Dialog.Button2->text(), QStringLiteral("Vynulovat"));
    const char *named[8] = {"---", "FN", "PRF", "---", "PWR", "RST", "ERR24", "---"};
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
    Open();
    const struct {
        TBitWord Word;
        std::set<QString> Set;
    } cases[] = {
        {{0x02, 0x00, 0x00, 0x00}, {"FN@1"}},
        {{0x74, 0x00, 0x00, 0x00}, {"PRF@2", "PWR@4", "RST@5", "ERR24@6"}},
        {{0x00, 0x01, 0x00, 0x80}, {"---@8", "---@31"}},
    };
    for (const auto &c : cases) {
        Tick(c.Word);
        EXPECT_EQ(NamesShownSet(), c.Set);
        EXPECT_EQ(Dialog.StatusPanelText(), DriverSuccessText);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Dialog.Label(33 + 8))->text(QAccessible::Name),
              QStringLiteral("1"))
        << "a screen reader reads the value shown now";
    // Bits 8 and 31: the first row of the second column, the last row of the fourth.
    EXPECT_EQ(Dialog.Label(41)->parentWidget()->objectName(), QStringLiteral("Panel2"));
    EXPECT_EQ(Dialog.Label(64)->parentWidget()->objectName(), QStringLiteral("Panel4"));
    EXPECT_EQ(FakeDriver::CallsOf("Send").at(0).Request,
              (std::vector<std::int32_t>{1, 100, 0, 0, 0, 0, 0, 0}));

    QueueFailure();
    Dialog.Timer1Timer();
    EXPECT_EQ(NamesShownSet(), (std::set<QString>{"---@8", "---@31"}))
        << "an error keeps the last good state";
    EXPECT_EQ(Dialog.StatusPanelText(), ModuleLostText);
}

TEST_F(TForm15Test, TheTimerRunsOnDuringAReading)
{
    ConnectWithTexts();
    // The reading runs on the link's worker: the window's thread looks at its timer meanwhile.
    std::atomic<int> reads = 0;
    FakeDriver::SetResponder([&](const std::array<std::uint8_t, 8> &) {
        ++reads;
        return FakeDriver::Reply{};
    });
    Open();
    EXPECT_EQ(Dialog.Timer1->interval(), 10);
    bool activeDuringExchange = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            activeDuringExchange =
                activeDuringExchange || (Dialog.TickRunning() && Dialog.Timer1->isActive());
            return reads >= 2 && activeDuringExchange;
        },
        5000));
    EXPECT_EQ(Dialog.StatusPanelText(), DriverSuccessText);
    CloseAfterTheTick();
}

TEST_F(TForm15Test, AGoodClearShowsNothingUntilTheNextReading)
{
    ConnectWithTexts();
    Open();
    Tick({0x30, 0x00, 0x00, 0x00});
    QueueFailure();
    Dialog.Timer1Timer();
    ASSERT_EQ(Dialog.StatusPanelText(), ModuleLostText);

    Dialog.Button2->click();
    EXPECT_EQ(FakeDriver::CallsOf("Send").back().Request,
              (std::vector<std::int32_t>{1, 101, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Dialog.StatusPanelText(), ModuleLostText) << "the clear itself shows nothing";
    EXPECT_EQ(NamesShownSet(), (std::set<QString>{"PWR@4", "RST@5"}));

    Tick({0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(NamesShownSet(), std::set<QString>{});
    EXPECT_EQ(Dialog.StatusPanelText(), DriverSuccessText);

    QueueFailure();
    Dialog.Button2->click();
    EXPECT_EQ(Dialog.StatusPanelText(), ModuleLostText) << "a failed clear says why";
}

TEST_F(TForm15Test, ClearNeedsALinkAndNeverComesFromEnter)
{
    Open();
    Dialog.Button2->click();
    EXPECT_EQ(Dialog.StatusPanelText(), NoLinkText);
    Connect();
    Data.LinkHandle = 0;
    Dialog.Button2Click();
    EXPECT_EQ(Dialog.StatusPanelText(), NoLinkText);
    Dialog.Timer1Timer();
    EXPECT_EQ(Sends(), 0u);

    Data.LinkHandle = 1;
    Dialog.Timer1->stop();
    QTest::keyClick(&Dialog, Qt::Key_Return);
    EXPECT_EQ(Sends(), 0u);
    EXPECT_TRUE(Dialog.isVisible());
}

// The responder runs on the link's worker; the window's thread only reads these atomics.
TEST_F(TForm15Test, ATickNeverCompletesInsideAHandlerThatWaits)
{
    ConnectWithTexts();
    std::atomic<int> reads = 0;
    FakeDriver::SetResponder([&](const std::array<std::uint8_t, 8> &request) {
        FakeDriver::Reply reply;
        if (request[1] == 101) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            reply.Data = {static_cast<std::int32_t>(++reads & 0xFF), 0, 0, 0};
        }
        return reply;
    });
    std::set<std::pair<bool, std::string>> seenDuringClear;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (Dialog.JobRunning())
            seenDuringClear.insert({Dialog.TickRunning(), ShownColumns(Dialog)[0]});
    });
    sampler.start(2);
    Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Dialog.TickRunning(); }, 5000));

    Dialog.Button2Click();
    const int readsAfterClear = reads;
    ASSERT_FALSE(seenDuringClear.empty());
    EXPECT_EQ(seenDuringClear.size(), 1u) << "no tick ended or began while the clear waited";
    EXPECT_TRUE(seenDuringClear.begin()->first) << "the tick begun before the click waited for it";
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads > readsAfterClear + 1; }, 5000)) << "polling goes on";
    CloseAfterTheTick();
}

TEST_F(TForm15Test, ACloseDuringALongTickTakesEffectWhenTheExchangeReturns)
{
    ConnectWithTexts();
    std::atomic<int> reads = 0;
    std::atomic<bool> release = false;
    FakeDriver::SetResponder([&](const std::array<std::uint8_t, 8> &) {
        ++reads;
        for (int k = 0; k < 500 && !release; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        FakeDriver::Reply reply;
        reply.Error = ModuleLostCode;
        return reply;
    });
    Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads == 1; }, 5000));
    QTest::qWait(int(BusyCursorDelay.count()) + 50);
    EXPECT_FALSE(Dialog.JobRunning()) << "the window's thread waits in no loop of its own";
    EXPECT_TRUE(Dialog.TickRunning());

    Dialog.reject();
    EXPECT_TRUE(Dialog.isVisible()) << "the exchange is still running";
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog.isVisible(); }, 5000));
    EXPECT_EQ(Dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Dialog.StatusPanelText(), ModuleLostText) << "the reading that returned is shown";
    QTest::qWait(50);
    EXPECT_EQ(reads, 1) << "no request after the close";
}

} // namespace
