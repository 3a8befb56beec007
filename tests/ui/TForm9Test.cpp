/*
 * Drives the digital-output dialog through its widgets against the fake driver and checks the
 * requests that arrive there. A test opens the dialog on the fixture's Data, ticks boxes, presses
 * the write button and lets the job end before it reads the log or the status panel. Output k
 * belongs to box k + 1 and travels as bit k % 8 of data byte k / 8, behind four leading values.
 * The last test holds the driver's reply to look at the dialog in the middle of a write.
 */
#include "tests/ui/LiveWordFixture.h"

#include "ui/live/TForm9.h"

#include <QAccessible>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <thread>

namespace {

class TForm9Test : public LiveWordTest {
protected:
    void Open()
    {
        Dialog.Data = &Data;
        Dialog.show();
    }

    void TickBoxes(std::initializer_list<int> outputs)
    {
        // Outputs count from 0 and CheckBox() from 1. Clearing all 32 first makes the ticked set
        // exactly the list, whatever the case before left.
        for (int k = 0; k < BitWordBits; ++k)
            Dialog.CheckBox(k + 1)->setChecked(false);
        for (const int k : outputs)
            Dialog.CheckBox(k + 1)->setChecked(true);
    }

    // "Zapsat" as the user presses it; the write runs on the link's thread.
    void Write()
    {
        Dialog.Button1->click();
        // The wait keeps the event loop turning, so the end of the job can reach the dialog. The
        // send log and the panel are settled only after it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Dialog.JobRunning(); }, 5000));
    }

    TForm9 Dialog;
};

// Window coordinates make widgets comparable even when their parents differ.
QPoint TopLeft(const QWidget *widget)
{
    return widget->mapTo(widget->window(), QPoint(0, 0));
}

TEST_F(TForm9Test, OffersThirtyTwoClearBoxesInFourColumnsOfEight)
{
    Open();
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Zápis na digitální výstupy"));
    EXPECT_EQ(Dialog.Button1->text(), QStringLiteral("Zapsat"));
    EXPECT_EQ(Dialog.Button2->text(), QStringLiteral("Cancel"));
    for (int k = 0; k < BitWordBits; ++k) {
        SCOPED_TRACE(k);
        const QCheckBox *box = Dialog.CheckBox(k + 1);
        EXPECT_EQ(box->objectName(), QStringLiteral("CheckBox%1").arg(k + 1));
        EXPECT_EQ(box->text(), QStringLiteral("DOUT%1").arg(k));
        EXPECT_FALSE(box->isChecked());
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(const_cast<QCheckBox *>(box))
                         ->text(QAccessible::Name)
                         .isEmpty());
        // CheckBox(k) is the box of output k - 1, the one above. Where k % 8 is 0 a new column
        // starts, and CheckBox(k - 7) heads the previous one: for k = 8, box 9 is compared with
        // box 1.
        if (k % 8 != 0) {
            const QCheckBox *above = Dialog.CheckBox(k);
            EXPECT_EQ(TopLeft(box).x(), TopLeft(above).x());
            EXPECT_GT(TopLeft(box).y(), TopLeft(above).y());
        } else if (k > 0) {
            EXPECT_GT(TopLeft(box).x(), TopLeft(Dialog.CheckBox(k - 7)).x());
        }
    }
    EXPECT_EQ(Dialog.focusWidget(), Dialog.CheckBox(1));
}

TEST_F(TForm9Test, OnePressWritesTheWholeWord)
{
    Data.ModuleAddress = 4;
    ConnectWithTexts();
    Open();
    const struct {
        std::initializer_list<int> Ticked;
        std::vector<std::int32_t> Data;
    } cases[] = {
        {{}, {0x00, 0x00, 0x00, 0x00}},
        {{31}, {0x00, 0x00, 0x00, 0x80}},
        {{0, 9, 23}, {0x01, 0x02, 0x80, 0x00}},
        {{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
          16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
         {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto &c : cases) {
        TickBoxes(c.Ticked);
        FakeDriver::Reset();
        FakeDriver::SetErrorText(0, "Bez chyby");
        Write();
        ASSERT_EQ(Sends(), 1u);
        // The module address 4 leads, then the data bytes follow the fixed values. For {0, 9, 23},
        // output 9 is bit 1 of byte 1 (0x02) and output 23 is bit 7 of byte 2 (0x80).
        std::vector<std::int32_t> expected{4, 1, 64, 0};
        expected.insert(expected.end(), c.Data.begin(), c.Data.end());
        EXPECT_EQ(SendRequest(0), expected);
        EXPECT_EQ(Dialog.StatusPanelText(), QStringLiteral(" Data zapsána"));
    }
}

TEST_F(TForm9Test, AFailedWriteKeepsTheBoxesForAnotherPress)
{
    ConnectWithTexts();
    Open();
    TickBoxes({0, 9, 23});
    QueueFailure();
    Write();
    EXPECT_EQ(Dialog.StatusPanelText(), ModuleLostText);
    EXPECT_TRUE(Dialog.CheckBox(10)->isChecked());

    // The queued failure was used up by the first press, so this one succeeds with untouched boxes
    // and must repeat the same request.
    Write();
    EXPECT_EQ(Dialog.StatusPanelText(), QStringLiteral(" Data zapsána"));
    ASSERT_EQ(Sends(), 2u);
    EXPECT_EQ(SendRequest(1), SendRequest(0));
}

TEST_F(TForm9Test, WritesOnlyWhenZapsatIsPressedOverALink)
{
    Open();
    TickBoxes({3});
    Dialog.Button1->click();
    EXPECT_EQ(Dialog.StatusPanelText(), NoLinkText);

    Connect();
    Dialog.CheckBox(1)->setFocus();
    // Return and Enter inside a box must neither press a button nor close the dialog, although a
    // link is now open.
    QTest::keyClick(Dialog.CheckBox(1), Qt::Key_Return);
    QTest::keyClick(Dialog.CheckBox(1), Qt::Key_Enter);
    EXPECT_EQ(Sends(), 0u);
    EXPECT_TRUE(Dialog.isVisible());
}

// The word as the boxes stood at the press; a second press and the close wait for the write.
TEST_F(TForm9Test, DuringAWriteASecondPressWritesNothingAndTheCloseWaitsForIt)
{
    ConnectWithTexts();
    std::atomic<bool> holding = false;
    std::atomic<bool> release = false;
    FakeDriver::SetResponder([&](const std::array<std::uint8_t, 8> &) {
        holding = true;
        // The flags are atomic because this runs on the link's thread. The bounded loop lets the
        // write end even if release is never set.
        for (int k = 0; k < 10000 && !release; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return FakeDriver::Reply{};
    });
    Open();
    TickBoxes({0});
    Dialog.Button1->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return holding.load(); }, 5000));
    // Ticked after the press, so the request must still carry 0x01 for output 0 and not 0x02 for
    // output 1.
    TickBoxes({1});
    Dialog.Button1->click();
    Dialog.Button2->click();
    QTest::qWait(30);
    EXPECT_TRUE(Dialog.isVisible()) << "the write is still running";
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog.isVisible(); }, 5000));
    EXPECT_EQ(Dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Dialog.StatusPanelText(), QStringLiteral(" Data zapsána"))
        << "the write that returned is shown";
    ASSERT_EQ(Sends(), 1u);
    EXPECT_EQ(SendRequest(0), (std::vector<std::int32_t>{1, 1, 64, 0, 0x01, 0, 0, 0}));
}

} // namespace
