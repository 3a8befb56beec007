// The analog input monitor polling the simulated module over a link the connection dialog
// started.

#include "tests/e2e/DialogEndToEnd.h"

#include "platform/DecimalSeparator.h"
#include "tests/platform/TemporaryFolder.h"
#include "ui/live/TForm3.h"
#include "ui/live/TTrendWindow.h"

#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using kvsim::ModuleModel;

constexpr std::uint8_t ModuleAddress = 7;
// An upper limit for one tick, not a fixed delay: the waits return as soon as their condition
// holds.
constexpr int TickWaitMs = 5000;
const QString Success = QStringLiteral(" V pořádku");

class AnalogMonitorEndToEnd : public DialogEndToEnd {
protected:
    // The expected texts use a decimal comma, so the separator is set here instead of being left
    // to the machine's locale. The destructor takes the override back so that it does not reach
    // later tests in the same process.
    AnalogMonitorEndToEnd() { SetDecimalSeparator(','); }
    ~AnalogMonitorEndToEnd() override { SetDecimalSeparator(std::nullopt); }

    // The module with every input free of converter error, so that the nominal conversion
    // gives back exactly what is applied.
    kvsim::SimulatedModule &AddExactModule(ModuleModel model, const std::vector<double> &applied)
    {
        kvsim::SimulatedModule &module = AddModule(model, ModuleAddress);
        for (std::size_t input = 0; input < applied.size(); ++input)
            module.SetChannel(static_cast<int>(input), {applied[input], 1.0, 0.0});
        // The reference lets a test chain SetSignal onto the new module before it is served. Once
        // serving has begun, changes go through Bus.WithModule.
        return module;
    }

    void SetRange(int input, std::uint8_t rangeCode)
    {
        Bus.WithModule(0, [&](kvsim::SimulatedModule &module) {
            const auto address = static_cast<std::uint8_t>(input);
            // The request is handed straight to the module and does not travel over a transport,
            // so a range can be set before any connection exists. The input number and the range
            // code each appear twice in the data.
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
        // qWaitFor keeps the event loop running, which the monitor's polling needs. It returns at
        // once if the status already matches, so a second call with the same status does not prove
        // that a new tick has passed.
        const bool ticked = QTest::qWaitFor([&] { return Monitor.StatusPanelText() == status; }, TickWaitMs);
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
    // Inputs 4 to 7 get codes 1 to 4, while inputs 0 to 3 keep the range they start with. Input 6,
    // for example, gets code 3, the 1 V range, which is shown with four decimals: 0.5 becomes
    // "0,5000 V".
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

    // The monitor has eight labels whatever the model. The four that this module cannot fill show
    // dashes, and the trailing spaces are part of the text.
    EXPECT_EQ(AfterTick(Success), (QStringList{"4,000 mA", "12,500 mA", "0,000 mA", "20,000 mA", "---      ",
                                               "---      ", "---      ", "---      "}));
}

INSTANTIATE_TEST_SUITE_P(SerialTransports, AnalogMonitorOverTransport, testing::Values(Vexlink2, ModbusEven),
                         testing::PrintToStringParamName());

TEST_F(AnalogMonitorEndToEnd, FollowsAChangingInputAndKeepsTheValuesWhenTheLinkGoes)
{
    // Input 3 alternates between 1.0 and 2.0 from one measurement to the next, while the others
    // stay at 1.0 as a steady reference.
    AddExactModule(ModuleModel::KV430, {1, 1, 1, 1, 1, 1, 1, 1})
        .SetSignal(3, kvsim::AnalogSignal::Cycle({1.0, 2.0}));
    ASSERT_NO_FATAL_FAILURE(ConnectAndOpen(LanUdp));

    const QStringList first = AfterTick(Success);
    EXPECT_EQ(first[3], QStringLiteral("1,000 V"));
    // The status already reads as success, so AfterTick would return immediately. A changed label
    // is what proves that another tick came in.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Monitor.Label21->text() != first[3]; }, TickWaitMs));
    EXPECT_EQ(Monitor.Label21->text(), QStringLiteral("2,000 V")) << "the next tick reads the next sample";

    Served->Vanish();
    const QStringList kept = AfterTick(QStringLiteral(" Modul neodpovídá"));
    EXPECT_EQ(kept[0], QStringLiteral("1,000 V"));
    // The link may go while input 3 shows either of its two values, so only the presence of a text
    // is checked. Input 0 is constant and can be compared exactly.
    EXPECT_FALSE(kept[3].isEmpty());
    EXPECT_TRUE(Monitor.LinkPollingRunning()) << "polling goes on";
}

TEST_F(AnalogMonitorEndToEnd, TheTrendShowsTheRampOfTheModuleAndLogsEveryTick)
{
    // The ramp begins at 0 and rises by 0.5, so eight ticks end at 3.5, well below the top of 10
    // where the even steps would stop. Multiples of 0.5 are exact in binary, which allows exact
    // comparison of the differences.
    AddExactModule(ModuleModel::KV430, {1, 1, 1, 1, 1, 1, 1, 1})
        .SetSignal(0, kvsim::AnalogSignal::Ramp(0, 10, 0.5));
    ASSERT_NO_FATAL_FAILURE(ConnectAndOpen(LanUdp));
    // The trend is opened before the test waits for any tick, because its first point is expected
    // to be 0.0. A measurement taken earlier would already have moved the ramp on.
    Monitor.TrendButton->click();
    TTrendWindow &trend = *Monitor.TrendWindow();
    TemporaryFolder folder;
    const auto file = folder.Path() / "trend.csv";
    ASSERT_TRUE(trend.StartLog(QString::fromStdString(file.string())));

    constexpr int Ticks = 8;
    ASSERT_TRUE(QTest::qWaitFor([&] { return trend.Log().LinesWritten() >= Ticks; }, Ticks * TickWaitMs));
    trend.StopLog();
    // The count is taken after logging has stopped, so it is final and can be compared with the
    // rows in the file. It may be above eight, as ticks can arrive before the wait notices.
    const std::size_t logged = trend.Log().LinesWritten();

    // Each tick measures the input once and the ramp steps at each measurement: consecutive
    // points 0.5 apart show that no tick was missed.
    const QLineSeries &ain0 = *trend.Series[0];
    ASSERT_GE(ain0.count(), Ticks);
    for (int n = 1; n < ain0.count(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_GT(ain0.at(n).x(), ain0.at(n - 1).x());
        EXPECT_DOUBLE_EQ(ain0.at(n).y() - ain0.at(n - 1).y(), 0.5);
    }
    EXPECT_DOUBLE_EQ(ain0.at(0).y(), 0.0);

    std::istringstream csv(ReadBytes(file));
    std::string line;
    // The header is read apart from the loop, since LinesWritten is compared with the data rows
    // alone.
    std::getline(csv, line);
    EXPECT_EQ(line, "Čas,AIN0 [V],AIN1 [V],AIN2 [V],AIN3 [V],AIN4 [V],AIN5 [V],AIN6 [V],AIN7 [V]");
    std::vector<double> ramp;
    while (std::getline(csv, line)) {
        const auto first = line.find(',');
        // Cuts out the second column, AIN0, between the first two commas. In "t,0.500,1.000" they
        // are at 1 and 7, so five characters from position 2 give "0.500".
        ramp.push_back(std::stod(line.substr(first + 1, line.find(',', first + 1) - first - 1)));
        // The last column is AIN7, constant at 1.0. Commas separate the columns, so a decimal
        // comma would split each value in two.
        EXPECT_EQ(line.substr(line.size() - 6), ",1.000") << "decimal points under a comma locale";
    }
    ASSERT_EQ(ramp.size(), logged);
    for (std::size_t n = 1; n < ramp.size(); ++n)
        EXPECT_DOUBLE_EQ(ramp[n] - ramp[n - 1], 0.5) << "line " << n;
}

} // namespace
