// The analog input range dialog reading and writing the range codes of each simulated model over
// a link the connection dialog started.

#include "tests/e2e/DialogEndToEnd.h"
#include "tests/ui/ConfigTransferWait.h"

#include "sim/SimulatedConfigMemory.h"
#include "ui/config/TForm13.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using kvsim::ModuleModel;
using Ranges = std::array<std::uint8_t, 8>;

constexpr std::uint8_t ModuleAddress = 5;
// Stands for a box with nothing selected; it is a marker of this test, not a text of the dialog.
const std::string None = "(none)";
const std::string MilliAmps = "0 - 20mA";

// One model's round trip: the texts after the first read, the choices made, the codes the module
// must then hold, and the texts after reading those back. Codes 0 to 4 stand for 10V, 5V, 2V, 1V
// and 20mA.
struct RangeCase {
    const char *Name;
    ModuleModel Model;
    Transport Over;
    std::vector<std::string> ShownAfterRead; // of the ranges {1, 2, 3, 0, 3, 2, 1, 0} held by the module
    std::vector<int> Chosen;                 // item per box, -1 where the box offers no choice
    Ranges Written;
    std::vector<std::string> ShownAfterWrite;
};

std::ostream &operator<<(std::ostream &out, const RangeCase &range)
{
    return out << range.Name;
}

// The KV230 case leaves boxes 5 to 8 empty and expects 255 for them, while KV232 expects code 4 in
// all eight places although only four boxes show a range.
const RangeCase Cases[] = {
    {"KV230",
     ModuleModel::KV230,
     Vexlink2,
     {"0 - 5V", "0 - 2V", "0 - 1V", "0 - 10V", None, None, None, None},
     {4, 0, 1, 2, -1, -1, -1, -1},
     {4, 0, 1, 2, 255, 255, 255, 255},
     {MilliAmps, "0 - 10V", "0 - 5V", "0 - 2V", None, None, None, None}},
    {"KV232",
     ModuleModel::KV232,
     ModbusEven,
     {MilliAmps, MilliAmps, MilliAmps, MilliAmps, None, None, None, None},
     {-1, -1, -1, -1, -1, -1, -1, -1},
     {4, 4, 4, 4, 4, 4, 4, 4},
     {MilliAmps, MilliAmps, MilliAmps, MilliAmps, None, None, None, None}},
    {"KV430",
     ModuleModel::KV430,
     LanUdp,
     {"0 - 5V", "0 - 2V", "0 - 1V", "0 - 10V", "0 - 1V", "0 - 2V", "0 - 5V", "0 - 10V"},
     {3, 3, 0, 1, 2, 0, 1, 2},
     {3, 3, 0, 1, 2, 0, 1, 2},
     {"0 - 1V", "0 - 1V", "0 - 10V", "0 - 5V", "0 - 2V", "0 - 10V", "0 - 5V", "0 - 2V"}},
    {"KV432",
     ModuleModel::KV432,
     ModbusNone,
     {MilliAmps, MilliAmps, MilliAmps, MilliAmps, MilliAmps, MilliAmps, MilliAmps, MilliAmps},
     {-1, -1, -1, -1, -1, -1, -1, -1},
     {4, 4, 4, 4, 4, 4, 4, 4},
     {MilliAmps, MilliAmps, MilliAmps, MilliAmps, MilliAmps, MilliAmps, MilliAmps, MilliAmps}},
};

std::vector<std::string> Shown(const TForm13 &dialog)
{
    std::vector<std::string> shown;
    for (int number = 1; number <= 8; ++number) {
        const QComboBox *box = dialog.ComboBox(number);
        shown.push_back(box->currentIndex() < 0 ? None : box->currentText().toStdString());
    }
    return shown;
}

class RangeDialogEndToEnd : public DialogEndToEnd, public testing::WithParamInterface<RangeCase> {
protected:
    QString Status() const { return Dialog.StatusPanelText(); }

    // Reads the codes from the simulated module's memory, not from the dialog, so a write is
    // judged independently of what the boxes show.
    Ranges ModuleRanges()
    {
        Ranges ranges{};
        for (std::uint8_t input = 0; input < ranges.size(); ++input)
            ranges[input] = MemoryByte(0, input);
        return ranges;
    }

    TForm13 Dialog;
};

TEST_P(RangeDialogEndToEnd, ReadsWritesAndReadsBackTheRangesOfTheModel)
{
    const RangeCase &c = GetParam();
    kvsim::ConfigMemory memory(ModuleAddress, false);
    // Code 4 is missing on purpose of the comparison: the models that show 20mA do so whatever
    // code is held. For KV430 the uneven order also exposes swapped inputs.
    const Ranges held{1, 2, 3, 0, 3, 2, 1, 0};
    for (std::uint8_t input = 0; input < held.size(); ++input)
        memory.Write(0, input, held[input]);
    Bus.Add(std::make_unique<kvsim::SimulatedModule>(c.Model, memory));
    Serve(c.Over);
    const QString panel = Connect(c.Over, QString::number(ModuleAddress));
    ASSERT_TRUE(panel.startsWith(QStringLiteral("Připojení úspěšně"))) << panel.toStdString();
    Dialog.Data = &Data;
    Dialog.show();

    Dialog.Button2Click();
    // The read runs as a job, so the status and the boxes are compared only after it has ended.
    ASSERT_TRUE(JobEnded(Dialog));
    EXPECT_EQ(Status(), QStringLiteral(" Konfigurace přečtena."));
    EXPECT_EQ(Shown(Dialog), c.ShownAfterRead);

    // Boxes marked -1 are left as the read set them. Numbers start at 1 and the array at 0, so box
    // 1 takes Chosen[0].
    for (int number = 1; number <= 8; ++number)
        if (c.Chosen[number - 1] >= 0)
            Dialog.ComboBox(number)->setCurrentIndex(c.Chosen[number - 1]);
    Dialog.Button1Click();
    ASSERT_TRUE(JobEnded(Dialog));
    EXPECT_EQ(Status(), QStringLiteral(" Konfigurace zapsána."));
    EXPECT_EQ(ModuleRanges(), c.Written);

    // Emptying every box first makes the second read fill them again; otherwise the choices made
    // above could pass for values read back.
    for (int number = 1; number <= 8; ++number)
        Dialog.ComboBox(number)->setCurrentIndex(-1);
    Dialog.Button2Click();
    ASSERT_TRUE(JobEnded(Dialog));
    EXPECT_EQ(Status(), QStringLiteral(" Konfigurace přečtena."));
    EXPECT_EQ(Shown(Dialog), c.ShownAfterWrite);
}

// The names streamed by operator<< become the test name suffixes, so each must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(EveryModel, RangeDialogEndToEnd, testing::ValuesIn(Cases),
                         testing::PrintToStringParamName());

} // namespace
