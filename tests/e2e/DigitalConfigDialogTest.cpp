// The digital I/O configuration dialog writing and reading back the three masks of a simulated
// module, which then negates and powers on by them.

#include "tests/e2e/DialogEndToEnd.h"
#include "tests/ui/ConfigTransferWait.h"

#include "sim/MemoryMap.h"
#include "ui/config/TForm14.h"

#include <QCheckBox>

#include <gtest/gtest.h>

#include <array>

namespace {

using kvsim::ModuleModel;

// The address on the link; the bus helpers below reach the same module as number 0.
constexpr std::uint8_t ModuleAddress = 9;

// In the order of the group boxes: input negation, output negation, outputs on after power-on.
constexpr std::array<std::uint32_t, 3> Masks{0x8001'0203u, 0x0F00'F00Fu, 0x8421'0081u};
// Runs parallel to Masks: the same index gives a group's mask and its place in the module's
// memory, so both arrays must keep one order.
constexpr std::array<std::uint8_t, 3> GroupOffsets{kvsim::MemoryMap::DinNegationOffset,
                                                   kvsim::MemoryMap::DoutNegationOffset,
                                                   kvsim::MemoryMap::DoutInitialOffset};

class DigitalConfigDialogEndToEnd : public DialogEndToEnd {
protected:
    QString Status() const { return Dialog.StatusPanelText(); }

    TForm14 Dialog;
};

// Checks the write against the module's own memory before reading back, so an error made the same
// way in both directions can't hide.
TEST_F(DigitalConfigDialogEndToEnd, WritesAndReadsBackTheThreeMasks)
{
    AddModule(ModuleModel::KV430, ModuleAddress);
    Serve(Vexlink2);
    const QString panel = Connect(Vexlink2, QString::number(ModuleAddress));
    ASSERT_TRUE(panel.startsWith(QStringLiteral("Připojení úspěšně"))) << panel.toStdString();
    Dialog.Data = &Data;
    Dialog.show();

    // The boxes are numbered from 1 through all three groups: bit 0 of group 1 is box 33, and bit
    // 31 of group 2 is box 96.
    for (std::size_t group = 0; group < Masks.size(); ++group)
        for (int bit = 0; bit < 32; ++bit)
            Dialog.CheckBox(static_cast<int>(32 * group) + bit + 1)
                ->setChecked((Masks[group] >> bit & 1) != 0);
    Dialog.Button1Click();
    // The transfer goes on after the click, so its end is awaited before the status or the memory
    // is looked at.
    ASSERT_TRUE(JobEnded(Dialog));
    EXPECT_EQ(Status(), QStringLiteral(" Konfigurace zapsána."));
    for (std::size_t group = 0; group < Masks.size(); ++group) {
        EXPECT_EQ(
            Bus.WithModule(
                0, [&](kvsim::SimulatedModule &m) { return m.Memory().DigitalMask(GroupOffsets[group]); }),
            Masks[group])
            << "group " << group;
    }
    // The power-on mask takes effect only at a start of the module, so one is simulated.
    Bus.WithModule(0, [](kvsim::SimulatedModule &m) { m.PowerCycle(); });
    EXPECT_EQ(Bus.WithModule(0, [](kvsim::SimulatedModule &m) { return m.DigitalOutputs(); }), Masks[2])
        << "the outputs take their power-on state";

    // Clears what the first half ticked. Otherwise the boxes would match even if the reading back
    // changed nothing.
    for (int number = 1; number <= TForm14::CheckBoxCount; ++number)
        Dialog.CheckBox(number)->setChecked(false);
    Dialog.Button2Click();
    ASSERT_TRUE(JobEnded(Dialog));
    EXPECT_EQ(Status(), QStringLiteral(" Konfigurace přečtena."));
    for (std::size_t group = 0; group < Masks.size(); ++group)
        for (int bit = 0; bit < 32; ++bit)
            EXPECT_EQ(Dialog.CheckBox(static_cast<int>(32 * group) + bit + 1)->isChecked(),
                      (Masks[group] >> bit & 1) != 0)
                << "group " << group << " bit " << bit;
}

} // namespace
