/*
 * Checks the dialog that edits a module's address and speed and transfers them over the link. The
 * stored configuration fills the controls when the dialog is shown, the transfer buttons move a
 * working copy to or from the module's memory, and Ok puts the result back into the shared record.
 * Transfers run on the link's thread, so tests click and then wait for the end, or use the pause
 * between exchanges to look at the window in the middle of a job. The module's memory, its trace
 * and the driver's call list show what really went over the link.
 */
#include "tests/fakes/FakeModule.h"
#include "tests/ui/ConfigTransferWait.h"

#include "ui/config/TForm12.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The leading space belongs to the status text, and comparisons are exact.
const QString AddressMessage = QStringLiteral(" Adresa modulu musí být v rozsahu 0-255.");
const QString SpeedMessage = QStringLiteral(" Komunikační rychlost musí být v rozsahu 600Bd-115200Bd.");

class TForm12Test : public FakeLinkTest {
protected:
    // The record must be set before the show, which fills the controls from it. The empty pause
    // removes the sleep between exchanges; a test that needs its own pause sets it after this
    // call, or it would be replaced here.
    void Open()
    {
        Dialog.Data = &Data;
        Dialog.SetTransferPause([] {});
        Dialog.show();
    }

    QString Status() const { return Dialog.StatusPanelText(); }

    TForm12 Dialog;
};

TEST_F(TForm12Test, ShowsTheStoredValuesInItsControls)
{
    Data.ModuleConfig.Address = 17;
    // A speed code is also the position in the list: 0 is 600 Bd, 9 is 230400 Bd and 11, the last,
    // is 691200 Bd.
    Data.ModuleConfig.BaudCode = 9;
    Open();

    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Nastavení komunikační adresy a rychlosti"));
    EXPECT_EQ(Dialog.Label1->text(), QStringLiteral("Adresa modulu  (0-255)"));
    EXPECT_EQ(Dialog.Label2->text(), QStringLiteral("Komunikační rychlost"));
    ASSERT_EQ(Dialog.ComboBox1->count(), 12);
    EXPECT_EQ(Dialog.ComboBox1->itemText(0), QStringLiteral("600 Bd"));
    EXPECT_EQ(Dialog.ComboBox1->itemText(11), QStringLiteral("691200 Bd"));
    EXPECT_EQ(Dialog.Edit1->text(), QStringLiteral("17"));
    EXPECT_EQ(Dialog.ComboBox1->currentText(), QStringLiteral("230400 Bd"));
    EXPECT_EQ(Status(), QStringLiteral(" "));

    const QPushButton *buttons[] = {Dialog.Button1, Dialog.Button2, Dialog.Button3, Dialog.Button4};
    const char *texts[] = {"Zapsat", "Přečíst", "Ok", "Cancel"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(buttons[i]->text(), QString::fromUtf8(texts[i]));
        // Buttons are listed in their order from left to right, so each must start further right
        // than the one before.
        if (i > 0) {
            EXPECT_LT(buttons[i - 1]->x(), buttons[i]->x());
        }
    }
    for (QWidget *control :
         {static_cast<QWidget *>(Dialog.Edit1), static_cast<QWidget *>(Dialog.ComboBox1)}) {
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name).isEmpty());
    }
}

TEST_F(TForm12Test, AddressTextsFollowTheIntegerConversion)
{
    // Hexadecimal is accepted with $ or 0x, and leading blanks are skipped. A trailing blank,
    // blanks alone and an empty text are refused, as are numbers outside 0 to 255, so 255 passes
    // and 256 does not.
    const struct {
        const char *Typed;
        int Address; // -1: rejected
    } cases[] = {{"255", 255}, {"$FF", 255}, {"0xFF", 255}, {"  12", 12}, {"0", 0},  {"256", -1},
                 {"-1", -1},   {"abc", -1},  {"", -1},      {"12 ", -1},  {"  ", -1}};
    Open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        TModuleConfig config = DefaultModuleConfig();
        // The speed box stands at 4, so 0 makes a write visible: the code becomes 4 when the text
        // is accepted and stays 0 when it is refused.
        config.BaudCode = 0;
        Dialog.Edit1->setText(QString::fromUtf8(c.Typed));
        const bool accepted = Dialog.PrectiOkno(config);
        EXPECT_EQ(accepted, c.Address >= 0);
        if (accepted) {
            EXPECT_EQ(config.Address, c.Address);
            EXPECT_EQ(config.BaudCode, 4);
            EXPECT_EQ(Status(), QStringLiteral(" "));
        } else {
            // A refused address leaves the whole configuration as it was, the speed included, even
            // though a valid speed is selected.
            EXPECT_EQ(config, [] {
                TModuleConfig unchanged = DefaultModuleConfig();
                unchanged.BaudCode = 0;
                return unchanged;
            }());
            EXPECT_EQ(Status(), AddressMessage);
        }
    }
}

// The address is taken before the speed is checked, so a false result does not mean an untouched
// configuration: here the address is already 9 while the speed code keeps its 4.
TEST_F(TForm12Test, NoSelectedSpeedFailsAfterTakingTheAddress)
{
    Open();
    TModuleConfig config = DefaultModuleConfig();
    Dialog.Edit1->setText(QStringLiteral("9"));
    Dialog.ComboBox1->setCurrentIndex(-1);
    EXPECT_FALSE(Dialog.PrectiOkno(config));
    EXPECT_EQ(Status(), SpeedMessage);
    EXPECT_EQ(config.Address, 9);
    EXPECT_EQ(config.BaudCode, 4);
}

TEST_F(TForm12Test, WritesTheTopSpeedWithoutMessage)
{
    Connect();
    Dialog.Data = &Data;
    Dialog.show(); // with the real pause: 1 ms sleep on the link's thread
    Dialog.Edit1->setText(QStringLiteral("5"));
    Dialog.ComboBox1->setCurrentIndex(11);
    ASSERT_TRUE(ClickAndWait(Dialog, Dialog.Button1));

    EXPECT_EQ(Status(), QStringLiteral(" Konfigurace zapsána."));
    // The address lives at memory address 63 and the speed code at 62. Each byte is written and
    // then read back, which makes the four exchanges counted below.
    EXPECT_EQ(Module.Memory[63], 5);
    EXPECT_EQ(Module.Memory[62], 11);
    EXPECT_EQ(Module.Sends, 4);
    EXPECT_EQ(Data.ModuleConfig, DefaultModuleConfig()) << "only Ok stores the working copy";
    EXPECT_EQ(Data.ModuleAddress, 1) << "the connection is left as it was";
}

TEST_F(TForm12Test, UnknownSpeedCodeFromTheModuleShowsNoSpeedAndIsNotStored)
{
    Connect();
    Module.Memory[63] = 3;
    // One past the last list position, 11, so no entry can be selected for it.
    Module.Memory[62] = 12;
    Open();
    ASSERT_TRUE(ClickAndWait(Dialog, Dialog.Button2));
    EXPECT_EQ(Status(), QStringLiteral(" Konfigurace přečtena."));
    EXPECT_EQ(Dialog.Edit1->text(), QStringLiteral("3"));
    EXPECT_EQ(Dialog.ComboBox1->currentIndex(), -1);

    // The window's values are checked before any exchange, so the count stays at the two reads
    // made above.
    ASSERT_TRUE(ClickAndWait(Dialog, Dialog.Button1));
    EXPECT_EQ(Status(), SpeedMessage);
    EXPECT_EQ(Module.Sends, 2) << "nothing is written";

    Dialog.Button3->click();
    EXPECT_FALSE(Dialog.isVisible()) << "Ok closes also on a failed check";
    EXPECT_EQ(Data.ModuleConfig, DefaultModuleConfig());
}

TEST_F(TForm12Test, LinkErrorOnTheSecondReadKeepsTheFirstByte)
{
    Connect();
    FakeDriver::SetErrorText(7, "modul neodpovídá");
    Module.Memory[63] = 9;
    Module.Memory[62] = 7;
    // The first exchange reads the address and the second the speed. The failure therefore hits
    // the speed: address 9 is kept, and the speed stays at 4 instead of becoming 7.
    Module.FailingSend = 2;
    Module.FailingError = 7;
    Open();
    ASSERT_TRUE(ClickAndWait(Dialog, Dialog.Button2));

    EXPECT_EQ(Status(), QStringLiteral(" modul neodpovídá"));
    EXPECT_EQ(Dialog.Edit1->text(), QStringLiteral("9"));
    EXPECT_EQ(Dialog.ComboBox1->currentIndex(), 4);
    EXPECT_EQ(Dialog.WorkingCopy().Address, 9);
    EXPECT_EQ(Dialog.WorkingCopy().BaudCode, 4);
}

TEST_F(TForm12Test, ReadBackMismatchOnTheFirstByteStopsTheWrite)
{
    Connect();
    // The write of 5 is followed by a read that returns 0. The mismatch ends the job after these
    // two exchanges, before the speed's turn.
    Module.ReadsBackAs[63] = 0;
    Open();
    Dialog.Edit1->setText(QStringLiteral("5"));
    ASSERT_TRUE(ClickAndWait(Dialog, Dialog.Button1));

    EXPECT_EQ(Status(), QStringLiteral(" Chyba zápisu dat."));
    EXPECT_EQ(Module.Sends, 2);
    EXPECT_EQ(Module.Memory[62], 0) << "the speed is not written";
}

// A pause follows each of the four exchanges, and the percentage rises when a byte has been read
// back. The first write still shows 0, its read 50, the second write still 50 and its read 100.
TEST_F(TForm12Test, WriteShowsFiftyThenHundredPercent)
{
    Connect();
    Open();
    std::vector<QString> shownInPauses;
    // The pause runs on the link's thread, so the status text is fetched at the window.
    Dialog.SetTransferPause([&] { AtTheWindow(Dialog, [&] { shownInPauses.push_back(Status()); }); });
    ASSERT_TRUE(ClickAndWait(Dialog, Dialog.Button1));

    EXPECT_EQ(shownInPauses,
              (std::vector<QString>{QStringLiteral(" Probíhá zápis konfigurace do modulu (0 %)"),
                                    QStringLiteral(" Probíhá zápis konfigurace do modulu (50 %)"),
                                    QStringLiteral(" Probíhá zápis konfigurace do modulu (50 %)"),
                                    QStringLiteral(" Probíhá zápis konfigurace do modulu (100 %)")}));
    EXPECT_EQ(Status(), QStringLiteral(" Konfigurace zapsána."));
}

TEST_F(TForm12Test, CancelDiscardsWhatWasRead)
{
    Connect();
    Module.Memory[63] = 9;
    Module.Memory[62] = 7;
    Open();
    ASSERT_TRUE(ClickAndWait(Dialog, Dialog.Button2));
    EXPECT_EQ(Dialog.Edit1->text(), QStringLiteral("9"));
    Dialog.Button4->click();
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_EQ(Data.ModuleConfig, DefaultModuleConfig());

    // A new dialog starts from the record, so it shows the default address 1 and speed position 4
    // and nothing of what was read before.
    TForm12 reopened;
    reopened.Data = &Data;
    reopened.show();
    EXPECT_EQ(reopened.Edit1->text(), QStringLiteral("1"));
    EXPECT_EQ(reopened.ComboBox1->currentIndex(), 4);
}

TEST_F(TForm12Test, OkStoresAddressAndSpeedWithoutTraffic)
{
    // These fields have no control in this dialog. Their values differ from zero so that an Ok
    // which replaced the whole configuration with fresh values would be noticed.
    Data.ModuleConfig.AinRange[3] = 2;
    Data.ModuleConfig.DinNegation[1] = 0x0F;
    Open();
    Dialog.Edit1->setText(QStringLiteral("7"));
    Dialog.ComboBox1->setCurrentIndex(5);
    Dialog.Button3->click();

    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_EQ(Data.ModuleConfig.Address, 7);
    EXPECT_EQ(Data.ModuleConfig.BaudCode, 5);
    EXPECT_EQ(Data.ModuleConfig.AinRange[3], 2);
    EXPECT_EQ(Data.ModuleConfig.DinNegation[1], 0x0F);
    EXPECT_TRUE(FakeDriver::Calls().empty());
}

TEST_F(TForm12Test, EnterInTheAddressBoxWritesNothing)
{
    Connect();
    Open();
    Dialog.Edit1->setText(QStringLiteral("9"));
    // In a Qt dialog, Return in an input box can press an automatic default button, and here that
    // could start a write.
    QTest::keyClick(Dialog.Edit1, Qt::Key_Return);

    EXPECT_TRUE(FakeDriver::CallsOf("Send").empty());
}

TEST_F(TForm12Test, TransfersNeedAnInitialisedLink)
{
    Open();
    for (QPushButton *button : {Dialog.Button1, Dialog.Button2}) {
        // The text is invalid on purpose. The message about the link shows that the link is
        // checked before the address, and the text stays for the user to correct.
        Dialog.Edit1->setText(QStringLiteral("abc"));
        button->click();
        EXPECT_EQ(Status(), QStringLiteral(" Připojení k modulu není inicializováno."));
    }
    EXPECT_TRUE(FakeDriver::Calls().empty());
    EXPECT_EQ(Dialog.Edit1->text(), QStringLiteral("abc"));
}

TEST_F(TForm12Test, PressesDuringATransferDoNotStartAnother)
{
    Connect();
    Module.Memory[63] = 9;
    Open();
    int pauses = 0;
    bool runningWhenPressed = false;
    std::vector<bool> enabledWhenPressed;
    Dialog.SetTransferPause([&] {
        // Pressing once is enough. The later pause is merely counted, and a second transfer would
        // raise the count above the two pauses of one read.
        if (++pauses > 1) {
            return;
        }
        AtTheWindow(Dialog, [&] {
            runningWhenPressed = Dialog.JobRunning();
            for (QPushButton *button : {Dialog.Button1, Dialog.Button2, Dialog.Button3, Dialog.Button4}) {
                enabledWhenPressed.push_back(button->isEnabled());
                button->click();
            }
            // A disabled button ignores click(), so the handlers are also called directly and must
            // refuse by themselves while a job runs. Cancel's handler is left out because it is
            // allowed to end a running job.
            Dialog.Button1Click();
            Dialog.Button2Click();
            Dialog.Button3Click();
        });
    });
    ASSERT_TRUE(ClickAndWait(Dialog, Dialog.Button2));

    EXPECT_TRUE(runningWhenPressed);
    EXPECT_EQ(enabledWhenPressed, std::vector<bool>(4, false));
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(Module.Sends, 2);
    EXPECT_TRUE(Dialog.isVisible());
    EXPECT_EQ(Status(), QStringLiteral(" Konfigurace přečtena."));
    EXPECT_EQ(Data.ModuleConfig, DefaultModuleConfig());
    for (QPushButton *button : {Dialog.Button1, Dialog.Button2, Dialog.Button3, Dialog.Button4}) {
        EXPECT_TRUE(button->isEnabled());
    }
}

// The module answers the first request only once the test lets it.
TEST_F(TForm12Test, ACloseDuringAnExchangeTakesEffectWhenItReturnsAndAsksNoMore)
{
    Connect();
    // Both flags are shared between the link's thread, where the responder waits, and the test's
    // thread, so they are atomic.
    std::atomic<bool> inExchange = false;
    std::atomic<bool> answer = false;
    // Holds each request until the test allows an answer, then lets the module answer as usual, so
    // its memory and trace stay right.
    FakeDriver::SetResponder([&](const std::array<std::uint8_t, 8> &request) {
        inExchange = true;
        while (!answer)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Module.Answer(request);
    });
    std::vector<std::string> trace;
    Module.Trace = &trace;
    Open();
    // The plus turns each lambda into a plain function pointer. Without it the two would have
    // different types and could not share one list. Cancel's handler is called directly because
    // its button is disabled during a transfer.
    for (const auto close :
         {+[](TForm12 &dialog) { dialog.close(); }, +[](TForm12 &dialog) { dialog.Button4Click(); }}) {
        // Reset before the click: an answer flag left from the first round would let the exchange
        // pass without being held.
        inExchange = answer = false;
        trace.clear();
        Dialog.show();
        Dialog.Button1->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return inExchange.load(); }, TransferWaitMs));
        close(Dialog);
        QTest::qWait(50);
        EXPECT_TRUE(Dialog.isVisible()) << "the close waits for the exchange";

        answer = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog.isVisible(); }, TransferWaitMs));
        EXPECT_EQ(trace, (std::vector<std::string>{"write 63=1", "read 63"}))
            << "the verified write ends whole, the next step does not start";
        EXPECT_EQ(Dialog.result(), QDialog::Rejected);
        // One of two bytes was verified, and a job cut short leaves its last progress text instead
        // of a closing message.
        EXPECT_EQ(Status(), QStringLiteral(" Probíhá zápis konfigurace do modulu (50 %)"));
        EXPECT_EQ(Data.ModuleConfig, DefaultModuleConfig());
        // The second round clicks the same dialog's button again, which works only if the first
        // round enabled it.
        for (QPushButton *button : {Dialog.Button1, Dialog.Button2, Dialog.Button3, Dialog.Button4})
            EXPECT_TRUE(button->isEnabled());
    }
}

} // namespace
