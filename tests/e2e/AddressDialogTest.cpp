// The address and speed dialog reading and writing the simulated module's configuration memory
// over a link the connection dialog started.

#include "tests/e2e/DialogEndToEnd.h"
#include "tests/ui/ConfigTransferWait.h"

#include "ui/config/TForm12.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

using kvsim::ModuleModel;

constexpr std::uint8_t ModuleAddress = 7;
// Offsets in memory block 0, where MemoryByte(0, ...) looks. The tests inspect these cells
// directly, so a write is judged by what reached the module and not only by what the dialog reads
// back.
constexpr std::uint8_t AddressCell = 63;
constexpr std::uint8_t SpeedCell = 62;

class AddressDialogEndToEnd : public DialogEndToEnd {
protected:
    // A KV-430 at address 7, connected through the connection dialog.
    void ConnectTo(const Transport &transport)
    {
        AddModule(ModuleModel::KV430, ModuleAddress);
        Serve(transport);
        const QString panel = Connect(transport, QString::number(ModuleAddress));
        // A fatal assertion leaves only this helper, not the test that called it. That is why
        // callers wrap ConnectTo in ASSERT_NO_FATAL_FAILURE; without it they would go on to use a
        // dialog that has no Data.
        ASSERT_TRUE(panel.startsWith(QStringLiteral("Připojení úspěšně"))) << panel.toStdString();
        Dialog.Data = &Data;
        Dialog.show();
    }

    QString Status() const { return Dialog.StatusPanelText(); }

    TForm12 Dialog;
};

class AddressDialogOverTransport : public AddressDialogEndToEnd,
                                   public testing::WithParamInterface<Transport> {};

TEST_P(AddressDialogOverTransport, ReadsWritesAndReadsBackAddressAndSpeed)
{
    ASSERT_NO_FATAL_FAILURE(ConnectTo(GetParam()));

    Dialog.Button2Click();
    ASSERT_TRUE(JobEnded(Dialog));
    EXPECT_EQ(Status(), QStringLiteral(" Konfigurace přečtena."));
    EXPECT_EQ(Dialog.Edit1->text(), QStringLiteral("7"));
    EXPECT_EQ(Dialog.ComboBox1->currentText(), QStringLiteral("9600 Bd"));

    Dialog.Edit1->setText(QStringLiteral("12"));
    // The index chosen in the list is itself the code stored in the speed cell: index 11 puts 11
    // into cell 62, and the later read shows it as 691200 Bd.
    Dialog.ComboBox1->setCurrentIndex(11);
    Dialog.Button1Click();
    ASSERT_TRUE(JobEnded(Dialog));
    EXPECT_EQ(Status(), QStringLiteral(" Konfigurace zapsána."));
    EXPECT_EQ(MemoryByte(0, AddressCell), 12);
    EXPECT_EQ(MemoryByte(0, SpeedCell), 11);

    // The module takes the new address only after a restart, so the old one still reaches it.
    Dialog.Edit1->setText(QStringLiteral("1"));
    // The address field and the speed list now hold values that differ from the stored 12 and 11,
    // so the checks after the read cannot pass on leftovers from the write.
    Dialog.ComboBox1->setCurrentIndex(0);
    Dialog.Button2Click();
    ASSERT_TRUE(JobEnded(Dialog));
    EXPECT_EQ(Status(), QStringLiteral(" Konfigurace přečtena."));
    EXPECT_EQ(Dialog.Edit1->text(), QStringLiteral("12"));
    EXPECT_EQ(Dialog.ComboBox1->currentText(), QStringLiteral("691200 Bd"));
    EXPECT_EQ(Data.ModuleAddress, ModuleAddress) << "the connection is left as it was";
}

INSTANTIATE_TEST_SUITE_P(EveryTransport, AddressDialogOverTransport,
                         testing::Values(Vexlink2, ModbusEven, LanUdp), testing::PrintToStringParamName());

struct VanishCase {
    Transport Over;
    const char *DriverText;
};

// PrintToStringParamName builds the test name from this output, and a name may hold only letters,
// digits and underscores. The driver text has spaces and accents, so only the transport is
// printed.
std::ostream &operator<<(std::ostream &out, const VanishCase &vanish)
{
    return out << vanish.Over;
}

class AddressDialogWithoutSimulator : public AddressDialogEndToEnd,
                                      public testing::WithParamInterface<VanishCase> {};

TEST_P(AddressDialogWithoutSimulator, ReadEndsInTheDriversText)
{
    ASSERT_NO_FATAL_FAILURE(ConnectTo(GetParam().Over));
    // The module goes silent after the connection has succeeded, so it is the read job that meets
    // the failure. The job must still end by itself and hand the driver's text to the status bar,
    // behind one leading space.
    Served->Vanish();

    Dialog.Button2Click();
    ASSERT_TRUE(JobEnded(Dialog));
    EXPECT_EQ(Status(), QLatin1Char(' ') + QString::fromUtf8(GetParam().DriverText));
    EXPECT_EQ(Dialog.Edit1->text(), QStringLiteral("1")) << "the working copy keeps its defaults";
}

INSTANTIATE_TEST_SUITE_P(EveryTransport, AddressDialogWithoutSimulator,
                         testing::Values(VanishCase{Vexlink2, "Spojení se zařízením bylo přerušeno"},
                                         VanishCase{ModbusNone, "Spojení se zařízením bylo přerušeno"},
                                         VanishCase{LanUdp, "Modul neodpovídá"}),
                         testing::PrintToStringParamName());

TEST_F(AddressDialogEndToEnd, AFaultyAddressCellStopsTheWrite)
{
    ASSERT_NO_FATAL_FAILURE(ConnectTo(ModbusNone));
    // The cell turns faulty only once the link is up, so connecting is not affected.
    Bus.WithModule(0, [](kvsim::SimulatedModule &module) { module.AddFaultyCell(0, AddressCell); });

    Dialog.Edit1->setText(QStringLiteral("12"));
    Dialog.ComboBox1->setCurrentIndex(8);
    Dialog.Button1Click();
    ASSERT_TRUE(JobEnded(Dialog));
    EXPECT_EQ(Status(), QStringLiteral(" Chyba zápisu dat."));
    EXPECT_NE(MemoryByte(0, AddressCell), 12);
    // Index 8 was chosen, so 8 here would mean that the write went on after the failed address
    // cell.
    EXPECT_EQ(MemoryByte(0, SpeedCell), 4) << "the write stops before the speed";
}

} // namespace
