/*
 * Drives the window that shows 32 digital inputs, over a fake driver whose replies are queued
 * beforehand. Most tests call the timer handler directly, so one call is one poll and the labels
 * can be checked when it returns. The last test lets the real timer run and watches it from inside
 * the exchange.
 */
#include "tests/ui/LiveWordFixture.h"

#include "ui/live/TForm11.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const std::array<std::string, 4> AllClear{"00000000", "00000000", "00000000", "00000000"};

class TForm11Test : public LiveWordTest {
protected:
    void Open()
    {
        Dialog.Data = &Data;
        Dialog.show();
    }

    // The reply must be queued first, because the handler sends and shows the answer within the
    // same call.
    void Tick(const TBitWord &word)
    {
        QueueWord(word);
        Dialog.Timer1Timer();
    }

    TForm11 Dialog;
};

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
        // Eight values share a panel: k = 9 belongs to Panel2, as 9 / 8 + 1 = 2.
        EXPECT_EQ(value->parentWidget()->objectName(), QStringLiteral("Panel%1").arg(k / 8 + 1));
        const QRect nameBox(name->mapTo(&Dialog, QPoint(0, 0)), name->size());
        const QRect valueBox(value->mapTo(&Dialog, QPoint(0, 0)), value->size());
        EXPECT_NEAR(nameBox.center().y(), valueBox.center().y(), 1) << "on the row of its name";
        EXPECT_LT(nameBox.right(), valueBox.left());
        // Label(32 + k) is the value of the previous input. Within a column the new value must lie
        // below it; at k = 8, 16 and 24 the new name must lie to its right instead.
        if (k % 8 != 0) {
            EXPECT_GT(valueBox.top(), Dialog.Label(32 + k)->mapTo(&Dialog, QPoint(0, 0)).y())
                << "top to bottom";
        } else if (k > 0) {
            EXPECT_GT(nameBox.left(), Dialog.Label(32 + k)->mapTo(&Dialog, QPoint(0, 0)).x())
                << "next column";
        }
    }
}

TEST_F(TForm11Test, AGoodTickShowsTheReplyWordAndTheDriversText)
{
    Data.ModuleAddress = 5;
    ConnectWithTexts();
    Open();
    Data.ModuleAddress = 6; // the window keeps the address it was shown with
    // Each byte fills one column with its lowest bit on top, so 0x01 in the first byte gives
    // "10000000" and 0x80 in the last gives "00000001".
    const struct {
        TBitWord Word;
        std::array<std::string, 4> Columns;
    } cases[] = {
        {{0x01, 0x00, 0x00, 0x80}, {"10000000", "00000000", "00000000", "00000001"}},
        {{0xFF, 0x00, 0xA5, 0x00}, {"11111111", "00000000", "10100101", "00000000"}},
        {{0x00, 0x00, 0x00, 0x00}, AllClear},
    };
    for (const auto &c : cases) {
        Tick(c.Word);
        EXPECT_EQ(ShownColumns(Dialog), c.Columns);
        EXPECT_EQ(Dialog.StatusPanelText(), DriverSuccessText);
    }
    // The first number is still 5, although the record was changed to 6 after the window had been
    // shown.
    for (const auto &call : FakeDriver::CallsOf("Send"))
        EXPECT_EQ(call.Request, (std::vector<std::int32_t>{5, 0, 64, 0, 0, 0, 0, 0}));
}

TEST_F(TForm11Test, AFailedExchangeKeepsTheLastGoodWord)
{
    ConnectWithTexts();
    Open();
    // A failure before any good word: there is nothing to keep but the zeros from the start.
    QueueFailure();
    Dialog.Timer1Timer();
    EXPECT_EQ(ShownColumns(Dialog), AllClear);
    EXPECT_EQ(Dialog.StatusPanelText(), ModuleLostText);

    // Now a good word comes first, so the second failure has to leave its bits standing while the
    // status text changes.
    Tick({0x01, 0x00, 0x00, 0x80});
    QueueFailure();
    Dialog.Timer1Timer();
    EXPECT_EQ(ShownColumns(Dialog),
              (std::array<std::string, 4>{"10000000", "00000000", "00000000", "00000001"}));
    EXPECT_EQ(Dialog.StatusPanelText(), ModuleLostText);
    EXPECT_TRUE(Dialog.Timer1->isActive()) << "polling goes on";
}

TEST_F(TForm11Test, ARepeatedWordSetsNoLabelText)
{
    ConnectWithTexts();
    Open();
    Tick({0x01, 0x00, 0x00, 0x80});
    // Marks that only a new text would overwrite.
    Dialog.Label(33)->setText(QStringLiteral("a"));
    Dialog.Label(64)->setText(QStringLiteral("b"));
    // Label 40 shows bit 7, which is 0 in the repeated word and becomes 1 in the next one.
    Dialog.Label(40)->setText(QStringLiteral("c"));
    Tick({0x01, 0x00, 0x00, 0x80});
    EXPECT_EQ(Dialog.Label(33)->text(), QStringLiteral("a"));
    EXPECT_EQ(Dialog.Label(64)->text(), QStringLiteral("b"));

    // 0x81 differs from 0x01 in bit 7 alone. Label 33 keeps its mark although its bit is in the
    // same byte, so the comparison is made bit by bit.
    Tick({0x81, 0x00, 0x00, 0x80});
    EXPECT_EQ(Dialog.Label(40)->text(), QStringLiteral("1")) << "the changed bit is shown";
    EXPECT_EQ(Dialog.Label(33)->text(), QStringLiteral("a"));
}

TEST_F(TForm11Test, WithoutAnInitialisedLinkNothingIsSent)
{
    Open();
    Dialog.Timer1Timer();
    EXPECT_EQ(Dialog.StatusPanelText(), NoLinkText) << "not connected";

    Connect();
    // Being connected is not enough: a handle of 0 counts as no link, and the handler stops before
    // sending.
    Data.LinkHandle = 0;
    Dialog.Timer1Timer();
    EXPECT_EQ(Dialog.StatusPanelText(), NoLinkText) << "connected, but handle 0";
    EXPECT_EQ(Sends(), 0u);
    EXPECT_TRUE(Dialog.Timer1->isActive()) << "the check repeats at the timer rate";

    // Without a Data record the handler must return without touching it, and the status text stays
    // blank.
    TForm11 withoutData;
    withoutData.show();
    withoutData.Timer1Timer();
    EXPECT_EQ(withoutData.StatusPanelText(), QStringLiteral(" ")) << "no record: nothing at all";
}

TEST_F(TForm11Test, TheTimerRestsDuringTheExchangeAndPollsEvery10Ms)
{
    ConnectWithTexts();
    bool activeDuringExchange = true;
    // Set before Open, since showing the window starts the timer and with it the first exchange.
    FakeDriver::SetResponder([&](const std::array<std::uint8_t, 8> &) {
        // Once an exchange finds the timer stopped, the flag becomes false and stays so.
        activeDuringExchange = activeDuringExchange && Dialog.Timer1->isActive();
        FakeDriver::Reply reply;
        reply.Data = {0x00, 0x02, 0x00, 0x00};
        return reply;
    });
    Open();
    EXPECT_EQ(Dialog.Timer1->interval(), 10);
    // Three sends without a direct call to the handler prove that the timer starts again after an
    // exchange.
    ASSERT_TRUE(QTest::qWaitFor([] { return Sends() >= 3; }, 5000));
    EXPECT_FALSE(activeDuringExchange);
    EXPECT_TRUE(Dialog.Timer1->isActive());
    // 0x02 in the second byte is bit 8 + 1 = 9, shown by label 33 + 9 = 42.
    EXPECT_EQ(Dialog.Label(42)->text(), QStringLiteral("1"));

    Dialog.Button1->click();
    EXPECT_FALSE(Dialog.isVisible());
    // A closed window must not go on polling the module.
    EXPECT_FALSE(Dialog.Timer1->isActive());
}

} // namespace
