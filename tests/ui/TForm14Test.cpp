/*
 * Drives the window that edits a module's digital input and output masks, against a fake module
 * held in memory. Boxes 1 to 96 stand for three 32-bit masks, and a transfer moves them as twelve
 * bytes at addresses 32 to 43. A test sets boxes or module bytes, presses a transfer button and
 * waits, then compares the other side, the status text and the number or order of exchanges. The
 * window edits a working copy of the configuration, and the OK test checks how that copy gets back
 * into the shared Data, which Open() hands over before showing the window.
 */
#include "tests/fakes/FakeModule.h"
#include "tests/ui/ConfigTransferWait.h"

#include "ui/config/TForm14.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Three masks of four bytes each fill the twelve bytes from this address, so the last one lies at
// 32 + 11 = 43.
constexpr std::uint8_t FirstDigitalAddress = 32;
constexpr int DigitalAddresses = 12;

using DigitalBytes = std::array<std::uint8_t, DigitalAddresses>; // addresses 32..43

class TForm14Test : public FakeLinkTest {
protected:
    void Open()
    {
        Dialog.Data = &Data;
        // The empty function replaces the pause made between the exchanges of a transfer, so the
        // tests do not spend that time.
        Dialog.SetTransferPause([] {});
        Dialog.show();
    }

    void CheckOnly(const std::set<int> &numbers)
    {
        // Box numbers start at 1. Boxes outside the set are cleared as well, because the window
        // opens with boxes 1 to 64 checked and they would otherwise end up in the written bytes.
        for (int number = 1; number <= TForm14::CheckBoxCount; ++number)
            Dialog.CheckBox(number)->setChecked(numbers.contains(number));
    }

    std::set<int> Checked() const
    {
        std::set<int> numbers;
        for (int number = 1; number <= TForm14::CheckBoxCount; ++number)
            if (Dialog.CheckBox(number)->isChecked())
                numbers.insert(number);
        return numbers;
    }

    DigitalBytes ModuleBytes() const
    {
        DigitalBytes bytes{};
        std::copy_n(Module.Memory.begin() + FirstDigitalAddress, bytes.size(), bytes.begin());
        return bytes;
    }

    void SetModuleBytes(const DigitalBytes &bytes)
    {
        std::copy(bytes.begin(), bytes.end(), Module.Memory.begin() + FirstDigitalAddress);
    }

    QString Status() const { return Dialog.StatusPanelText(); }

    TForm14 Dialog;
};

TEST_F(TForm14Test, ThreeGroupsOfThirtyTwoInTwoColumnsOfSixteen)
{
    Open();
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Nastavení digitálních vstupů/výstupů"));
    const QGroupBox *groups[] = {Dialog.GroupBox1, Dialog.GroupBox2, Dialog.GroupBox3};
    const char *captions[] = {" Negace DIN ", "Negace DOUT ", " Počáteční stav DOUT "};
    const char *prefixes[] = {"DIN", "DOUT", "DOUT"};
    for (int group = 0; group < 3; ++group) {
        SCOPED_TRACE(group);
        EXPECT_EQ(groups[group]->objectName(), QStringLiteral("GroupBox%1").arg(group + 1));
        EXPECT_EQ(groups[group]->title(), QString::fromUtf8(captions[group]));
        if (group > 0) {
            EXPECT_EQ(groups[group - 1]->y(), groups[group]->y());
            EXPECT_LT(groups[group - 1]->x() + groups[group - 1]->width(), groups[group]->x())
                << "side by side";
        }
        // Turns a group and a bit into a box number: group 2, bit 31 gives 32 * 2 + 31 + 1 = 96,
        // the last box.
        const auto box = [&](int bit) { return Dialog.CheckBox(32 * group + bit + 1); };
        for (int bit = 0; bit < 32; ++bit) {
            SCOPED_TRACE(bit);
            EXPECT_EQ(box(bit)->objectName(), QStringLiteral("CheckBox%1").arg(32 * group + bit + 1));
            EXPECT_EQ(box(bit)->text(), QString::fromLatin1(prefixes[group]) + QString::number(bit));
            EXPECT_EQ(box(bit)->parentWidget(), groups[group]);
            EXPECT_EQ(box(bit)->x(), box(bit < 16 ? 0 : 16)->x()) << "one column per sixteen bits";
            if (bit < 16) {
                EXPECT_EQ(box(bit)->y(), box(bit + 16)->y());
                EXPECT_LT(box(bit)->x() + box(bit)->width(), box(bit + 16)->x());
            }
        }
        // The distance between the first two rows is the measure for the rest. From bit 8 to bit
        // 15 there are seven such steps without a further gap.
        const int pitch = box(1)->y() - box(0)->y();
        EXPECT_GT(box(8)->y() - box(7)->y(), pitch) << "a gap after each run of eight";
        EXPECT_EQ(box(15)->y() - box(8)->y(), 7 * pitch);
        EXPECT_LE(box(15)->geometry().bottom(), groups[group]->contentsRect().bottom()) << "nothing clipped";
    }
}

TEST_F(TForm14Test, DefaultsNegateEverythingAndStartWithOutputsOff)
{
    Open();
    std::set<int> negations;
    // Boxes 1 to 64 are the two negation groups. Boxes 65 to 96, the outputs' initial state, must
    // be missing from the set.
    for (int number = 1; number <= 64; ++number)
        negations.insert(number);
    EXPECT_EQ(Checked(), negations);
}

TEST_F(TForm14Test, EachCheckBoxWritesItsBitAtItsAddress)
{
    // The masks are interleaved: byte n of the initial state lies at 32 + 3n, that of the input
    // negation one higher and that of the output negation two higher. Box 10 is DIN9, so byte 1,
    // bit 1: address 32 + 3 + 1 = 36, index 4, value 0x02. Box 49 is DOUT16, so byte 2, bit 0:
    // address 32 + 6 + 2 = 40, index 8, value 0x01.
    const struct {
        const char *Name;
        std::set<int> Checked;
        DigitalBytes Written; // addresses 32..43
    } cases[] = {
        {"DIN9 negated", {10}, {0, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0}},
        {"DOUT31 on after power-on", {96}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0}},
        {"DOUT16 negated", {49}, {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0}},
        {"first and last bit of each group",
         {1, 32, 33, 64, 65, 96},
         {0x01, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0x80}},
        {"nothing", {}, {}},
    };
    Connect();
    Open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The pattern 0xAA differs from every expected byte, so a byte the transfer skipped shows
        // up, even in the case where all twelve must become zero.
        SetModuleBytes(DigitalBytes{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA});
        CheckOnly(c.Checked);
        ASSERT_TRUE(ClickAndWait(Dialog, Dialog.Button1));
        EXPECT_EQ(Status(), QStringLiteral(" Konfigurace zapsána."));
        EXPECT_EQ(ModuleBytes(), c.Written);
    }
}

TEST_F(TForm14Test, PrecistChecksTheBoxOfEverySetBit)
{
    Connect();
    SetModuleBytes({0, 0, 0, 0, 0x02, 0, 0, 0, 0x01, 0x80, 0, 0});
    Open();
    ASSERT_TRUE(ClickAndWait(Dialog, Dialog.Button2));
    EXPECT_EQ(Status(), QStringLiteral(" Konfigurace přečtena."));
    EXPECT_EQ(Checked(), (std::set<int>{10, 49, 96}));
}

TEST_F(TForm14Test, TwelveStepsFieldByFieldThroughTheInterleavedLayout)
{
    Connect();
    std::vector<std::string> trace;
    Module.Trace = &trace;
    Open();
    std::vector<std::string> progress;
    Dialog.SetTransferPause([&] {
        AtTheWindow(Dialog, [&] {
            // The hook may see the same text more than once, so a text is kept only when it
            // differs from the last one.
            if (progress.empty() || progress.back() != Status().toStdString())
                progress.push_back(Status().toStdString());
        });
    });
    ASSERT_TRUE(ClickAndWait(Dialog, Dialog.Button2));

    std::vector<std::string> expectedTrace;
    // The transfer takes one mask after the other, not the addresses in rising order: four bytes
    // of the initial state, four of the input negation, four of the output negation, each time
    // three addresses apart.
    for (int address : {32, 35, 38, 41, 33, 36, 39, 42, 34, 37, 40, 43})
        expectedTrace.push_back("read " + std::to_string(address));
    EXPECT_EQ(trace, expectedTrace);
    std::vector<std::string> expectedProgress;
    // The percentage is the finished steps times 100 divided by 12, cut to a whole number: step 5
    // gives 500 / 12 = 41.
    for (int percent : {8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91, 100}) // as seen between exchanges
        expectedProgress.push_back(" Probíhá čtení konfigurace z modulu (" + std::to_string(percent) + " %)");
    EXPECT_EQ(progress, expectedProgress);
}

TEST_F(TForm14Test, MismatchAtTheSixthStepLeavesTheOutputNegationUnwritten)
{
    Connect();
    SetModuleBytes({0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A});
    // The default byte for address 36 is 0xFF, so a read-back of 0x00 is a mismatch. The address
    // comes sixth in the order 32, 35, 38, 41, 33, 36, and with a write and a read-back per byte
    // the transfer ends after 12 exchanges.
    Module.ReadsBackAs[36] = 0x00;
    Open();
    ASSERT_TRUE(
        ClickAndWait(Dialog, Dialog.Button1)); // the defaults: negation all set, outputs off after power-on

    EXPECT_EQ(Status(), QStringLiteral(" Chyba zápisu dat."));
    EXPECT_EQ(Module.Sends, 12);
    // 32..43: power-on state written, input negation bytes 0 and 1 written, the rest untouched.
    EXPECT_EQ(ModuleBytes(),
              (DigitalBytes{0x00, 0xFF, 0x5A, 0x00, 0xFF, 0x5A, 0x00, 0x5A, 0x5A, 0x00, 0x5A, 0x5A}));
}

TEST_F(TForm14Test, ReadFailingAtTheTenthStepKeepsTheOldOutputNegation)
{
    Connect();
    FakeDriver::SetErrorText(7, "modul neodpovídá");
    // DoutInitial 1..4, DinNegation 5..8, DoutNegation 9..12, interleaved.
    SetModuleBytes({1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12});
    // Reading takes one exchange per byte, so the tenth exchange is the tenth step: address 37,
    // the second byte of the output negation.
    Module.FailingSend = 10;
    Module.FailingError = 7;
    Open();
    ASSERT_TRUE(ClickAndWait(Dialog, Dialog.Button2));

    EXPECT_EQ(Status(), QStringLiteral(" modul neodpovídá"));
    TModuleConfig expected = DefaultModuleConfig();
    expected.DoutInitial = {1, 2, 3, 4};
    expected.DinNegation = {5, 6, 7, 8};
    // Only the byte read before the failure is taken over; the other three keep the default 0xFF.
    expected.DoutNegation = {9, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Dialog.WorkingCopy(), expected);
    TModuleConfig shown = DefaultModuleConfig();
    // PrectiOkno() fills the given configuration from the boxes. It starts from the defaults so
    // that fields without a box compare equal.
    Dialog.PrectiOkno(shown);
    EXPECT_EQ(shown, expected) << "the boxes show the working copy";
}

TEST_F(TForm14Test, OkWithoutConnectionStoresTheMasks)
{
    // Two values away from the defaults, neither of them a digital mask, show that OK replaces the
    // masks and leaves the rest of the shared configuration alone.
    Data.ModuleConfig.Address = 33;
    Data.ModuleConfig.AinRange[2] = 3;
    Open();
    CheckOnly({10, 49, 96});
    Dialog.Button3->click();

    EXPECT_FALSE(Dialog.isVisible());
    TModuleConfig expected = DefaultModuleConfig();
    expected.Address = 33;
    expected.AinRange[2] = 3;
    // Box 10 is bit 9, so 0x02 in byte 1. Box 49 is bit 16 of the second group, so 0x01 in byte 2.
    // Box 96 is bit 31 of the third, so 0x80 in byte 3.
    expected.DinNegation = {0, 0x02, 0, 0};
    expected.DoutNegation = {0, 0, 0x01, 0};
    expected.DoutInitial = {0, 0, 0, 0x80};
    EXPECT_EQ(Data.ModuleConfig, expected);
    EXPECT_TRUE(FakeDriver::Calls().empty());
}

} // namespace
