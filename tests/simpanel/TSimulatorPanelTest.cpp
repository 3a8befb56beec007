// The simulator's panel against kvsim's control socket in this process: the rows follow the
// module, "Zkratovat" and "Přiložit" change what the module measures, and bad input or a missing
// simulator is said in the window.

#include "simpanel/TSimulatorPanel.h"
#include "platform/DecimalSeparator.h"
#include "sim/ControlSocket.h"
#include "tests/platform/TemporaryFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using kvsim::ModuleModel;

// Puts the bus, its control server and the panel in one process, so a test can act on the panel
// and look at the module directly. Server is declared last and therefore goes first, before the
// bus it serves and the folder its socket is in.
class SimulatorPanel : public testing::Test {
protected:
    // The tests type and expect "9,5", so the comma is fixed here and the override lifted
    // afterwards, whatever the machine's locale.
    SimulatorPanel() { SetDecimalSeparator(','); }
    ~SimulatorPanel() override { SetDecimalSeparator(std::nullopt); }

    // A failed ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    void Serve(ModuleModel model)
    {
        Bus.Add(std::make_unique<kvsim::SimulatedModule>(model, 1));
        std::string error;
        Server = kvsim::ControlServer::Open(Bus, Socket(), error);
        ASSERT_TRUE(Server) << error;
    }

    std::unique_ptr<TSimulatorPanel> Open()
    {
        // The panel sends a request when opened; settling here lets tests see rows already filled,
        // or the failure already reported.
        auto panel = std::make_unique<TSimulatorPanel>(QString::fromStdString(Socket().string()));
        panel->show();
        Settle(*panel);
        return panel;
    }

    // Until the request's reply is in, within a bound.
    static void Settle(const TSimulatorPanel &panel)
    {
        QElapsedTimer waited;
        waited.start();
        // The reply is handled by events on this thread, so the wait has to keep processing them.
        while (panel.Busy() && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(panel.Busy());
    }

    // Asks the bus, not the panel, for what is applied to the input of the only module.
    double Source(int input)
    {
        return Bus.WithModule(0, [&](kvsim::SimulatedModule &m) { return m.Channel(input).Source; });
    }

    std::filesystem::path Socket() const { return Folder.Path() / "kvsim-control"; }

    TemporaryFolder Folder;
    kvsim::SimulatedBus Bus;
    std::unique_ptr<kvsim::ControlServer> Server;
};

TEST_F(SimulatorPanel, ShortsAndAppliesAsTheCalibrationAsks)
{
    ASSERT_NO_FATAL_FAILURE(Serve(ModuleModel::KV430));
    const auto panel = Open();
    for (int input = 0; input < TSimulatorPanel::MaxInputs; ++input)
        EXPECT_TRUE(panel->Inputs[input].Apply->isVisible()) << input;
    const TSimulatorPanel::TInputRow &ain0 = panel->Inputs[0];
    EXPECT_EQ(ain0.Value->text(), QStringLiteral("1")) << "the factory's 1 V";
    EXPECT_EQ(ain0.Name->buddy(), ain0.Value);
    // Taken before any status text appears and compared after the longest one.
    const QSize size = panel->size();

    ain0.Short->click();
    Settle(*panel);
    EXPECT_EQ(Source(0), 0.0);
    EXPECT_EQ(panel->Status->text(), QStringLiteral("Na vstupu AIN0 je nyní 0 V."));

    ain0.Value->setText(QStringLiteral("9,5"));
    ain0.Apply->click();
    Settle(*panel);
    EXPECT_EQ(Source(0), 9.5);
    EXPECT_EQ(panel->Status->text(), QStringLiteral("Na vstupu AIN0 je nyní 9,5 V."));

    // No number, a unit after it, a value over the limit, nothing at all. The check happens within
    // the click, so no settling is needed.
    for (const char *typed : {"abc", "9,5V", "1001", ""}) {
        panel->Inputs[3].Value->setText(QString::fromLatin1(typed));
        panel->Inputs[3].Apply->click();
        EXPECT_FALSE(panel->Busy()) << typed << ": nothing is sent";
        EXPECT_EQ(panel->Status->text(),
                  QStringLiteral("Hodnota AIN3 musí být číslo od -1000 do 1000, například 9,5."));
    }
    EXPECT_EQ(Source(3), 4.0) << "left as it was";
    EXPECT_EQ(panel->size(), size) << "the status has its room";
}

TEST_F(SimulatorPanel, ShowsTheInputsOfTheModuleInItsUnit)
{
    ASSERT_NO_FATAL_FAILURE(Serve(ModuleModel::KV232));
    const auto panel = Open();
    // The panel has a row for each possible input, and those the module lacks stay hidden.
    for (int input = 0; input < TSimulatorPanel::MaxInputs; ++input)
        EXPECT_EQ(panel->Inputs[input].Value->isVisible(), input < 4) << input;
    EXPECT_EQ(panel->Inputs[2].Unit->text(), QStringLiteral("mA"));
    panel->Inputs[2].Value->setText(QStringLiteral("19"));
    // Enter in the field must apply the value just as the button does.
    panel->Inputs[2].Value->returnPressed();
    Settle(*panel);
    EXPECT_EQ(Source(2), 19.0);
}

TEST_F(SimulatorPanel, SaysSoWhenNoSimulatorAnswers)
{
    // Serve was not called, so nothing listens at the socket path.
    const auto panel = Open();
    // Only the start is compared; the reason in the parentheses is left open.
    EXPECT_TRUE(panel->Status->text().startsWith(
        QStringLiteral("Simulátor neodpovídá na %1 (").arg(QString::fromStdString(Socket().string()))))
        << panel->Status->text().toStdString();
    EXPECT_FALSE(panel->Inputs[0].Value->isVisible());
}

} // namespace
