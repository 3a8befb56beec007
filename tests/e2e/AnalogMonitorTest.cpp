// The analog input monitor polling the simulated module over a link the connection dialog
// started.

#include "tests/e2e/DialogEndToEnd.h"

#include "platform/DecimalSeparator.h"
#include "ui/live/TForm3.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using kvsim::ModuleModel;

constexpr std::uint8_t ModuleAddress = 7;
constexpr int TickWaitMs = 5000;
const QString Success = QStringLiteral(" V pořádku");

class AnalogMonitorEndToEnd : public DialogEndToEnd {
protected:
    AnalogMonitorEndToEnd() { SetDecimalSeparator(','); }
    ~AnalogMonitorEndToEnd() override { SetDecimalSeparator(std::nullopt); }

    // The module with every input free of converter error, so that the nominal conversion
    // gives back exactly what is applied.
    kvsim::SimulatedModule &AddExactModule(ModuleModel model, const std::vector<double> &applied)
    {
        kvsim::SimulatedModule &module = AddModule(model, ModuleAddress);
        for (std::size_t input = 0; input < applied.size(); ++input)
            module.SetChannel(static_cast<int>(input), {applied[input], 1.0, 0.0});
        return module;
    }

    void SetRange(int input, std::uint8_t rangeCode)
    {
        Bus.WithModule(0, [&](kvsim::SimulatedModule &module) {
            const auto address = static_cast<std::uint8_t>(input);
            module.Handle({ModuleAddress, 103, 0, 0, {address, address, rangeCode, rangeCode}});
        });
    }

    void ConnectAndOpen(const Transport &transport)
    {
        Serve(transport);
        const QString panel = Connect(transport, QString::number(ModuleAddress));
        ASSERT_TRUE(panel.startsWith(QStringLiteral("Připojení úspěšně"))) << panel.toStdString();
        Monitor.Data = &Data;
        Monitor.show();
    }

    // Waits until the status bar says `status` after a tick; the value texts then.
    QStringList AfterTick(const QString &status)
    {
        const bool ticked = QTest::qWaitFor(
            [&] { return Monitor.StatusPanelText() == status && !Monitor.TickRunning(); }, TickWaitMs);
        EXPECT_TRUE(ticked) << "status " << Monitor.StatusPanelText().toStdString();
        QStringList texts;
        for (const QLabel *label : Monitor.ValueLabels())
            texts << label->text();
        return texts;
    }

    TForm3 Monitor;
};

class AnalogMonitorOverTransport : public AnalogMonitorEndToEnd,
                                   public testing::WithParamInterface<Transport> {};

TEST_P(AnalogMonitorOverTransport, ShowsEightInputsInTheirRanges)
{
    AddExactModule(ModuleModel::KV430, {2.5, -7.25, 0.0, 10.0, 4.5, 1.25, 0.5, 12.0});
    for (int input = 4; input < 8; ++input)
        SetRange(input, static_cast<std::uint8_t>(input - 3)); // 5 V, 2 V, 1 V, 20 mA
    ASSERT_NO_FATAL_FAILURE(ConnectAndOpen(GetParam()));

    EXPECT_EQ(AfterTick(Success), (QStringList{"2,500 V", "-7,250 V", "0,000 V", "10,000 V", "4,500 V",
                                               "1,250 V", "0,5000 V", "12,000 mA"}));
}

TEST_P(AnalogMonitorOverTransport, ShowsTheFourCurrentInputsOfAKv232)
{
    AddExactModule(ModuleModel::KV232, {4.0, 12.5, 0.0, 20.0});
    ASSERT_NO_FATAL_FAILURE(ConnectAndOpen(GetParam()));

    EXPECT_EQ(AfterTick(Success), (QStringList{"4,000 mA", "12,500 mA", "0,000 mA", "20,000 mA", "---      ",
                                               "---      ", "---      ", "---      "}));
}

INSTANTIATE_TEST_SUITE_P(SerialTransports, AnalogMonitorOverTransport, testing::Values(Vexlink2, ModbusEven),
                         testing::PrintToStringParamName());

TEST_F(AnalogMonitorEndToEnd, FollowsAChangingInputAndKeepsTheValuesWhenTheLinkGoes)
{
    AddExactModule(ModuleModel::KV430, {1, 1, 1, 1, 1, 1, 1, 1})
        .SetSignal(3, kvsim::AnalogSignal::Cycle({1.0, 2.0}));
    ASSERT_NO_FATAL_FAILURE(ConnectAndOpen(LanUdp));

    const QStringList first = AfterTick(Success);
    EXPECT_EQ(first[3], QStringLiteral("1,000 V"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Monitor.Label21->text() != first[3]; }, TickWaitMs));
    EXPECT_EQ(Monitor.Label21->text(), QStringLiteral("2,000 V")) << "the next tick reads the next sample";

    Served->Vanish();
    const QStringList kept = AfterTick(QStringLiteral(" Modul neodpovídá"));
    EXPECT_EQ(kept[0], QStringLiteral("1,000 V"));
    EXPECT_FALSE(kept[3].isEmpty());
    EXPECT_TRUE(Monitor.Timer1->isActive()) << "polling goes on";
}

} // namespace
