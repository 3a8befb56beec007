/*
 * Checks the dialog that sets a measuring range for each of eight analogue inputs. The module's
 * name decides which ranges a box offers; stored or read codes then choose the entries, and a
 * write turns the entries back into codes at memory addresses 0 to 7. Most tests are tables that
 * run a fresh dialog per module name and compare three things: the texts shown, the working copy
 * and the module's bytes. What is shown can differ from the code behind it, so reading and then
 * writing without an edit may change the module.
 */
#include "tests/fakes/FakeModule.h"
#include "tests/ui/ConfigTransferWait.h"

#include "ui/config/TForm13.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using Ranges = std::array<std::uint8_t, 8>;

using Texts = std::vector<std::string>;

// In this list and the next the position equals the range code, so 0 - 1V is code 3 and 0 - 20mA
// is code 4.
const Texts Voltage{"0 - 10V", "0 - 5V", "0 - 2V", "0 - 1V"};
const Texts VoltageAndCurrent{"0 - 10V", "0 - 5V", "0 - 2V", "0 - 1V", "0 - 20mA"};
// Here the position is not the code: the single entry stands at 0 but is written as 4.
const Texts CurrentOnly{"0 - 20mA"};
// Marks a box without a selection, whether its list is empty or its code has no entry.
const std::string None = "(none)";
const std::string MilliAmps = "0 - 20mA";

Texts Items(const QComboBox *box)
{
    Texts items;
    for (int i = 0; i < box->count(); ++i)
        items.push_back(box->itemText(i).toStdString());
    return items;
}

// What each of the eight boxes shows.
Texts Shown(const TForm13 &dialog)
{
    Texts shown;
    // Boxes count from 1 and inputs from 0, so ComboBox1 belongs to AIN0.
    for (int number = 1; number <= 8; ++number) {
        const QComboBox *box = dialog.ComboBox(number);
        shown.push_back(box->currentIndex() < 0 ? None : box->currentText().toStdString());
    }
    return shown;
}

class TForm13Test : public FakeLinkTest {
protected:
    // Takes the dialog as a parameter because the table tests create one for each case. The
    // module's name is set before the show, since the contents of the boxes depend on it.
    void Open(TForm13 &dialog, const std::string &moduleName)
    {
        Data.ModuleName = moduleName;
        dialog.Data = &Data;
        dialog.SetTransferPause([] {});
        dialog.show();
    }

    // The range of input n is the byte at address n, so the first eight bytes of the memory are
    // the whole setting.
    Ranges ModuleRanges() const
    {
        Ranges ranges{};
        std::copy_n(Module.Memory.begin(), ranges.size(), ranges.begin());
        return ranges;
    }

    void SetModuleRanges(const Ranges &ranges)
    {
        std::copy(ranges.begin(), ranges.end(), Module.Memory.begin());
    }

    QString Status() const { return Dialog.StatusPanelText(); }

    TForm13 Dialog;
};

TEST_F(TForm13Test, TwoColumnsOfFourRangesUnderRozsah)
{
    Open(Dialog, "");
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Nastavení analogových vstupů"));

    std::vector<const QLabel *> headers;
    for (const QLabel *label : Dialog.findChildren<QLabel *>())
        if (label->text() == QStringLiteral("Rozsah"))
            headers.push_back(label);
    ASSERT_EQ(headers.size(), 2u);
    // Sorted from left to right so that input / 4 finds the right header: 0 for AIN0 to AIN3 and 1
    // for AIN4 to AIN7.
    std::sort(headers.begin(), headers.end(),
              [](const QLabel *a, const QLabel *b) { return a->x() < b->x(); });

    for (int input = 0; input < 8; ++input) {
        SCOPED_TRACE(input);
        QComboBox *box = Dialog.ComboBox(input + 1);
        EXPECT_EQ(box->objectName(), QStringLiteral("ComboBox%1").arg(input + 1));
        EXPECT_EQ(Items(box), Voltage);
        // Linux names a combo box by the label related to it.
        const auto labels = QAccessible::queryAccessibleInterface(box)->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front().first->text(QAccessible::Name).toStdString(), "AIN" + std::to_string(input));
        const QLabel *header = headers[static_cast<std::size_t>(input / 4)];
        EXPECT_EQ(header->x(), box->x()) << "each column is headed Rozsah";
        EXPECT_LT(header->y(), box->y());
        // The neighbour on the right is four inputs further: AIN2 in ComboBox3 shares its row with
        // AIN6 in ComboBox7.
        if (input < 4) {
            const QComboBox *right = Dialog.ComboBox(input + 5);
            EXPECT_EQ(box->y(), right->y()) << "AIN" << input << " and AIN" << input + 4 << " share a row";
            EXPECT_LT(box->x() + box->width(), right->x());
        }
    }
}

TEST_F(TForm13Test, RangeBoxesFollowTheModel)
{
    // The text after the model does not matter here, but the model must match exactly: lower case,
    // a shortened name and an empty one all get the plain voltage list in both columns.
    const struct {
        const char *ModuleName;
        Texts FirstColumn;  // AIN0..AIN3
        Texts SecondColumn; // AIN4..AIN7
    } cases[] = {
        {"KV-230   v.1.05", VoltageAndCurrent, {}},
        {"KV-232   v.2.1 ", CurrentOnly, {}},
        {"KV-432   v.3.00", CurrentOnly, CurrentOnly},
        {"KV-430   v.1.05", Voltage, Voltage},
        {"", Voltage, Voltage},
        {"kv-232   v.1.05", Voltage, Voltage},
        {"KV-23", Voltage, Voltage},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ModuleName);
        TForm13 dialog;
        Open(dialog, c.ModuleName);
        for (int number = 1; number <= 8; ++number) {
            EXPECT_EQ(Items(dialog.ComboBox(number)), number <= 4 ? c.FirstColumn : c.SecondColumn)
                << "ComboBox" << number;
            EXPECT_TRUE(dialog.ComboBox(number)->isVisible()) << "a missing input keeps its empty box";
        }
    }
}

// The low four bits of a stored code choose the entry, so 0x13 shows 0 - 1V and is written as 3,
// while 15 finds no entry and is written as 255. With KV-430 code 4 finds none either, as its list
// ends at 3. The models with current inputs alone get 4 at all eight addresses, even where KV-232
// has empty boxes.
TEST_F(TForm13Test, ZapsatWritesWhatTheModelAllows)
{
    const struct {
        const char *ModuleName;
        Ranges Stored; // TData.ModuleConfig when the dialog opens
        Texts Shown;
        Ranges Written;
    } cases[] = {
        {"KV-230   v.1.05",
         {4, 3, 2, 1, 0, 1, 2, 3},
         {MilliAmps, "0 - 1V", "0 - 2V", "0 - 5V", None, None, None, None},
         {4, 3, 2, 1, 255, 255, 255, 255}},
        {"KV-430   v.1.05",
         {0, 1, 0x13, 3, 4, 15, 0x20, 0xF1},
         {"0 - 10V", "0 - 5V", "0 - 1V", "0 - 1V", None, None, "0 - 10V", "0 - 5V"},
         {0, 1, 3, 3, 255, 255, 0, 1}},
        {"",
         {2, 2, 2, 2, 7, 7, 7, 7},
         {"0 - 2V", "0 - 2V", "0 - 2V", "0 - 2V", None, None, None, None},
         {2, 2, 2, 2, 255, 255, 255, 255}},
        {"KV-232   v.2.1 ",
         {0, 1, 2, 3, 0, 1, 2, 3},
         {MilliAmps, MilliAmps, MilliAmps, MilliAmps, None, None, None, None},
         {4, 4, 4, 4, 4, 4, 4, 4}},
        {"KV-432   v.3.00",
         {0, 1, 2, 3, 0xFF, 5, 0x14, 0},
         {MilliAmps, MilliAmps, MilliAmps, MilliAmps, MilliAmps, MilliAmps, MilliAmps, MilliAmps},
         {4, 4, 4, 4, 4, 4, 4, 4}},
    };
    Connect();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ModuleName);
        // A filler that no case expects, so an address that was skipped would show up in the
        // comparison.
        Module.Memory.fill(0x77);
        Data.ModuleConfig.AinRange = c.Stored;
        TForm13 dialog;
        Open(dialog, c.ModuleName);
        EXPECT_EQ(Shown(dialog), c.Shown);

        ASSERT_TRUE(ClickAndWait(dialog, dialog.Button1));
        EXPECT_EQ(dialog.StatusPanelText(), QStringLiteral(" Konfigurace zapsána."));
        EXPECT_EQ(ModuleRanges(), c.Written);
        // The write also updates the working copy, which then holds the cleaned codes instead of
        // the stored ones.
        EXPECT_EQ(dialog.WorkingCopy().AinRange, c.Written);
    }
}

TEST_F(TForm13Test, PrecistShowsTheLowFourBitsAndZapsatWritesTheWholeByte)
{
    const struct {
        const char *ModuleName;
        Ranges InModule;
        Texts Shown;
        Ranges WrittenBack;
    } cases[] = {
        {"KV-230   v.1.05",
         {0x14, 5, 0x12, 3, 1, 2, 3, 0},
         {MilliAmps, None, "0 - 2V", "0 - 1V", None, None, None, None},
         {4, 255, 2, 3, 255, 255, 255, 255}},
        {"KV-432   v.3.00",
         {0, 1, 2, 3, 0, 1, 2, 3},
         {MilliAmps, MilliAmps, MilliAmps, MilliAmps, MilliAmps, MilliAmps, MilliAmps, MilliAmps},
         {4, 4, 4, 4, 4, 4, 4, 4}},
    };
    Connect();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ModuleName);
        SetModuleRanges(c.InModule);
        TForm13 dialog;
        Open(dialog, c.ModuleName);

        ASSERT_TRUE(ClickAndWait(dialog, dialog.Button2));
        EXPECT_EQ(dialog.StatusPanelText(), QStringLiteral(" Konfigurace přečtena."));
        EXPECT_EQ(dialog.WorkingCopy().AinRange, c.InModule) << "the working copy keeps the codes as read";
        EXPECT_EQ(Shown(dialog), c.Shown);

        // Nothing was edited, yet the bytes change: 0x14 becomes 4, and both the unknown 5 and the
        // inputs without a list become 255.
        ASSERT_TRUE(ClickAndWait(dialog, dialog.Button1));
        EXPECT_EQ(ModuleRanges(), c.WrittenBack);
    }
}

TEST_F(TForm13Test, ReadFailingAtTheSixthInputKeepsTheLaterRanges)
{
    Connect();
    FakeDriver::SetErrorText(7, "modul neodpovídá");
    Data.ModuleConfig.AinRange.fill(2);
    // Compared with the stored 2, the bytes from the sixth on are 3, so a value taken after the
    // failure would be visible.
    SetModuleRanges({0, 1, 3, 0, 1, 3, 3, 3});
    Module.FailingSend = 6;
    Module.FailingError = 7;
    Open(Dialog, "KV-430   v.1.05");
    ASSERT_TRUE(ClickAndWait(Dialog, Dialog.Button2));

    EXPECT_EQ(Status(), QStringLiteral(" modul neodpovídá"));
    // The five reads before the failure count and the rest keep the stored 2; the boxes show this
    // same mixture.
    EXPECT_EQ(Dialog.WorkingCopy().AinRange, (Ranges{0, 1, 3, 0, 1, 2, 2, 2}));
    EXPECT_EQ(Shown(Dialog),
              (Texts{"0 - 10V", "0 - 5V", "0 - 1V", "0 - 10V", "0 - 5V", "0 - 2V", "0 - 2V", "0 - 2V"}));
}

TEST_F(TForm13Test, EightStepsAtAddressesZeroToSeven)
{
    Connect();
    Texts trace;
    Module.Trace = &trace;
    Open(Dialog, "KV-430   v.1.05");
    Texts progress;
    // Set after Open, which installs an empty pause. A text is recorded when it differs from the
    // last one, because a write shows the same percentage in more than one pause.
    Dialog.SetTransferPause([&] {
        AtTheWindow(Dialog, [&] {
            if (progress.empty() || progress.back() != Status().toStdString())
                progress.push_back(Status().toStdString());
        });
    });
    // ComboBox6 is AIN5, so address 5 gets code 3 while the others get 0.
    Dialog.ComboBox(6)->setCurrentIndex(3);
    ASSERT_TRUE(ClickAndWait(Dialog, Dialog.Button1));
    ASSERT_TRUE(ClickAndWait(Dialog, Dialog.Button2));

    Texts expectedTrace;
    // Each write is verified before the next address is written; the later read is eight plain
    // reads in the same order.
    for (int address = 0; address < 8; ++address) {
        expectedTrace.push_back("write " + std::to_string(address) + "=" + (address == 5 ? "3" : "0"));
        expectedTrace.push_back("read " + std::to_string(address));
    }
    for (int address = 0; address < 8; ++address)
        expectedTrace.push_back("read " + std::to_string(address));
    EXPECT_EQ(trace, expectedTrace);

    // As seen between exchanges: a read shows its 0 % before the first one.
    Texts expectedProgress;
    // The percentage is the finished steps times 100 / 8, cut to a whole number: three steps give
    // 37.5 and show 37.
    for (int percent : {0, 12, 25, 37, 50, 62, 75, 87, 100})
        expectedProgress.push_back(" Probíhá zápis konfigurace do modulu (" + std::to_string(percent) +
                                   " %)");
    for (int percent : {12, 25, 37, 50, 62, 75, 87, 100})
        expectedProgress.push_back(" Probíhá čtení konfigurace z modulu (" + std::to_string(percent) + " %)");
    EXPECT_EQ(progress, expectedProgress);
}

TEST_F(TForm13Test, OkWithoutConnectionStoresTheSelection)
{
    Data.ModuleConfig.AinRange = {1, 2, 3, 0, 1, 2, 3, 0};
    Data.ModuleConfig.Address = 33;
    Open(Dialog, "");
    EXPECT_EQ(Shown(Dialog),
              (Texts{"0 - 5V", "0 - 2V", "0 - 1V", "0 - 10V", "0 - 5V", "0 - 2V", "0 - 1V", "0 - 10V"}));
    // The refused write leaves the selection as it was, so the Ok below still stores the first
    // seven ranges unchanged.
    ASSERT_TRUE(ClickAndWait(Dialog, Dialog.Button1));
    EXPECT_EQ(Status(), QStringLiteral(" Připojení k modulu není inicializováno."));

    // The third entry is code 2 and replaces the stored 0 of the last input. The address 33 is not
    // edited here and must survive the Ok.
    Dialog.ComboBox(8)->setCurrentIndex(2);
    Dialog.Button3->click();
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_EQ(Data.ModuleConfig.AinRange, (Ranges{1, 2, 3, 0, 1, 2, 3, 2}));
    EXPECT_EQ(Data.ModuleConfig.Address, 33);
    EXPECT_TRUE(FakeDriver::Calls().empty());
}

} // namespace
