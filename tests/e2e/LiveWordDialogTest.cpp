// The digital input, status register and digital output windows against the simulated module,
// over a link the connection dialog started.

#include "tests/e2e/DialogEndToEnd.h"

#include "ui/live/TForm11.h"
#include "ui/live/TForm15.h"
#include "ui/live/TForm9.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>

namespace {

using kvsim::ModuleModel;
using kvsim::SimulatedModule;

// Used both to add the module to the bus and as the text given to the connection dialog, so the
// two cannot drift apart.
constexpr std::uint8_t ModuleAddress = 3;
const QString DriverSuccessText = QStringLiteral(" V pořádku");

// Labels 33 to 64 hold bits 0 to 31, and each string gathers eight of them with the lowest bit
// first. Strings therefore read in the reverse of binary notation: 0x80000001 gives "10000000" in
// the first column and "00000001" in the last.
template <typename Window> std::array<std::string, 4> ShownColumns(const Window &window)
{
    std::array<std::string, 4> columns;
    for (int k = 0; k < 32; ++k)
        columns[static_cast<std::size_t>(k / 8)] += window.Label(33 + k)->text().toStdString();
    return columns;
}

// The window reads on the link's thread: waits until it shows the columns.
template <typename Window> bool Shows(const Window &window, const std::array<std::string, 4> &columns)
{
    // qWaitFor keeps the event loop running between checks, which lets the window take in new
    // readings. It gives false after 5 seconds, so a word that never appears fails the test
    // instead of hanging it.
    return QTest::qWaitFor([&] { return ShownColumns(window) == columns; }, 5000);
}

class LiveWordEndToEnd : public DialogEndToEnd, public testing::WithParamInterface<Transport> {
protected:
    // A KV-430 whose inputs and outputs are not negated, connected through the connection dialog.
    void ConnectToModuleWithoutNegation()
    {
        // The module is added and its masks are zeroed before Serve, so the first reading through
        // the link already sees plain values.
        AddModule(ModuleModel::KV430, ModuleAddress);
        Bus.WithModule(0, [](SimulatedModule &module) {
            for (std::uint8_t byte = 0; byte < 4; ++byte) {
                // The two addresses step by three per byte of the word: 33 and 34, 36 and 37, 39
                // and 40, 42 and 43. Address 34 is the output mask of the lowest byte, which the
                // output test later sets to 0xFF.
                for (const std::uint8_t address : {33 + 3 * byte, 34 + 3 * byte})
                    module.Handle({ModuleAddress, 103, 0, 0, {address, address, 0x00, 0x00}});
            }
        });
        Serve(GetParam());
        const QString panel = Connect(GetParam(), QString::number(ModuleAddress));
        // A fatal assertion leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop the test as well.
        ASSERT_TRUE(panel.startsWith(QStringLiteral("Připojení úspěšně"))) << panel.toStdString();
    }

    // Runs the function on the only module of the bus and hands back its result, so tests can
    // compare the simulator's own state with what a window shows.
    template <typename Function> decltype(auto) OnModule(Function &&function)
    {
        return Bus.WithModule(0, std::forward<Function>(function));
    }
};

TEST_P(LiveWordEndToEnd, InputsSetByTheSimulatorAppearInTheirColumns)
{
    ASSERT_NO_FATAL_FAILURE(ConnectToModuleWithoutNegation());
    OnModule([](SimulatedModule &module) { module.SetDigitalInputs(0x80000001); });
    TForm11 dialog;
    dialog.Data = &Data;
    dialog.show();
    EXPECT_TRUE(Shows(dialog, {"10000000", "00000000", "00000000", "00000001"}));
    EXPECT_EQ(dialog.StatusPanelText(), DriverSuccessText);
    OnModule([](SimulatedModule &module) { module.SetDigitalInputs(0x00A500FF); });
    EXPECT_TRUE(Shows(dialog, {"11111111", "00000000", "10100101", "00000000"}));

    // DIN1 and DIN2 take turns every 30 ms; the window's own polling follows.
    OnModule([](SimulatedModule &module) {
        // 0x2 sets bit 1, shown by label 34, and 0x4 sets bit 2, shown by label 35.
        module.SetInputScript({{0x2, 0x4}, std::chrono::milliseconds(30)});
    });
    const auto shows = [&](const char *din1, const char *din2) {
        return QTest::qWaitFor(
            [&] {
                return dialog.Label(34)->text() == QLatin1String(din1) &&
                       dialog.Label(35)->text() == QLatin1String(din2);
            },
            5000);
    };
    // Waiting for 1/0 a second time proves that the script repeats and the window keeps polling.
    // Neither word has bit 0, so label 33 has to stay at 0.
    EXPECT_TRUE(shows("1", "0"));
    EXPECT_TRUE(shows("0", "1"));
    EXPECT_TRUE(shows("1", "0"));
    EXPECT_EQ(dialog.Label(33)->text(), QStringLiteral("0"));
}

TEST_P(LiveWordEndToEnd, AStatusBitSetInTheSimulatorShowsAndVynulovatClearsIt)
{
    ASSERT_NO_FATAL_FAILURE(ConnectToModuleWithoutNegation());
    OnModule([](SimulatedModule &module) { module.RaiseStatusBits(kvsim::StatusBit::Err24); });
    TForm15 dialog;
    dialog.Data = &Data;
    dialog.show();
    // PWR and RST stand since power-on.
    EXPECT_TRUE(Shows(dialog, {"00001110", "00000000", "00000000", "00000000"}));
    EXPECT_EQ(dialog.Label(7)->text(), QStringLiteral("ERR24"));
    EXPECT_EQ(dialog.StatusPanelText(), DriverSuccessText);

    dialog.Button2->click();
    // The click itself leaves the labels alone. The module's register is awaited first and the
    // window afterwards, which separates a clear that never arrived from a display that was not
    // refreshed.
    EXPECT_EQ(ShownColumns(dialog)[0], "00001110") << "shown by the next reading";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return OnModule([](SimulatedModule &module) { return module.StatusRegister(); }) == 0u; },
        5000));
    EXPECT_TRUE(Shows(dialog, {"00000000", "00000000", "00000000", "00000000"}));
}

TEST_P(LiveWordEndToEnd, OutputsWrittenByTheDialogAreWhatTheSimulatorHolds)
{
    ASSERT_NO_FATAL_FAILURE(ConnectToModuleWithoutNegation());
    TForm9 dialog;
    dialog.Data = &Data;
    dialog.show();
    // True means only that the job ended within 5 seconds, not that the write succeeded; the
    // status text and the module's outputs are checked for that.
    const auto write = [&] {
        dialog.Button1->click();
        return QTest::qWaitFor([&] { return !dialog.JobRunning(); }, 5000);
    };
    // Check boxes count from 1 and bits from 0, so bits 0, 9 and 23 give 0x1 + 0x200 + 0x800000 =
    // 0x00800201.
    for (const int k : {0, 9, 23})
        dialog.CheckBox(k + 1)->setChecked(true);
    ASSERT_TRUE(write());
    EXPECT_EQ(dialog.StatusPanelText(), QStringLiteral(" Data zapsána"));
    EXPECT_EQ(OnModule([](SimulatedModule &module) { return module.DigitalOutputs(); }), 0x00800201u);

    // The module drives the outputs through its negation mask.
    OnModule([](SimulatedModule &module) {
        module.Handle({ModuleAddress, 103, 0, 0, {34, 34, 0xFF, 0xFF}});
    });
    // Unticking box 24 drops bit 23 and leaves 0x00000201. The mask flips the low byte from 0x01
    // to 0xFE, so the outputs become 0x000002FE.
    dialog.CheckBox(24)->setChecked(false);
    ASSERT_TRUE(write());
    EXPECT_EQ(OnModule([](SimulatedModule &module) { return module.DigitalOutputs(); }), 0x000002FEu);
}

INSTANTIATE_TEST_SUITE_P(EveryTransport, LiveWordEndToEnd, testing::Values(Vexlink2, ModbusEven, LanUdp),
                         testing::PrintToStringParamName());

// Parameters are bound per suite, so this subclass lets the lost-link test run over one transport
// while sharing the fixture.
class LiveWordWithoutSimulator : public LiveWordEndToEnd {};

TEST_P(LiveWordWithoutSimulator, TheLastGoodInputsStayWithTheDriversText)
{
    ASSERT_NO_FATAL_FAILURE(ConnectToModuleWithoutNegation());
    OnModule([](SimulatedModule &module) { module.SetDigitalInputs(0x00000100); });
    TForm11 dialog;
    dialog.Data = &Data;
    dialog.show();
    // A good reading must be on screen before the simulator goes away. Its single set bit, bit 8,
    // leads the second column and tells kept values from labels reset to zero.
    ASSERT_TRUE(Shows(dialog, {"00000000", "10000000", "00000000", "00000000"}));
    Served->Vanish();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dialog.StatusPanelText() == QStringLiteral(" Spojení se zařízením bylo přerušeno"); },
        5000));
    EXPECT_EQ(ShownColumns(dialog),
              (std::array<std::string, 4>{"00000000", "10000000", "00000000", "00000000"}));
}

INSTANTIATE_TEST_SUITE_P(SerialTransport, LiveWordWithoutSimulator, testing::Values(Vexlink2),
                         testing::PrintToStringParamName());

} // namespace
