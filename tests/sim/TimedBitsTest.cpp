/*
 * Checks bits that change with time, first as functions of a given time and then inside a
 * simulated module and bus. The first two tests pass time points in, so their results do not
 * depend on the real clock. The module test sleeps past a 1 ms period instead, and the bus test
 * collects what the output callback delivers while messages pass.
 */
#include "AskSimulatedModule.h"

#include "sim/SimulatedBus.h"
#include "sim/TimedBits.h"

#include <gtest/gtest.h>

#include <thread>

namespace kvsim::test {
namespace {

using std::chrono::milliseconds;

TEST(InputScript, StepsThroughThePatternAndFlipsTogglesAtTheirOwnPeriods)
{
    const InputScript constant{{0x5}};
    const InputScript pattern{{0x1, 0x2, 0x4}, milliseconds(100)};
    const InputScript toggled{
        {0x1, 0x2, 0x4}, milliseconds(100), {{0x80000000, milliseconds(50)}, {0x100, milliseconds(150)}}};
    // The pattern step is time / 100 ms modulo 3, and a toggle is on in the odd periods of its
    // own. At 1350 ms the step is 13 % 3 = 1, so 0x2, while 1350 / 50 = 27 and 1350 / 150 = 9 are
    // both odd, which gives 0x80000102.
    const struct {
        int AtMs;
        std::uint32_t Constant, Pattern, Toggled;
    } cases[] = {
        {0, 0x5, 0x1, 0x00000001},   {49, 0x5, 0x1, 0x00000001},  {50, 0x5, 0x1, 0x80000001},
        {99, 0x5, 0x1, 0x80000001},  {100, 0x5, 0x2, 0x00000002}, {150, 0x5, 0x2, 0x80000102},
        {250, 0x5, 0x4, 0x80000104}, {300, 0x5, 0x1, 0x00000001}, {1350, 0x5, 0x2, 0x80000102},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.AtMs);
        EXPECT_EQ(constant.LevelsAt(milliseconds(c.AtMs)), c.Constant);
        EXPECT_EQ(pattern.LevelsAt(milliseconds(c.AtMs)), c.Pattern);
        EXPECT_EQ(toggled.LevelsAt(milliseconds(c.AtMs)), c.Toggled);
    }
}

TEST(RecurringBits, AreDueOnceForEveryEndedPeriodSeen)
{
    const SimClock::time_point start{};
    RecurringBits raise({0x40, milliseconds(100)}, start);
    EXPECT_EQ(raise.Due(start + milliseconds(50)), 0u);
    EXPECT_EQ(raise.Due(start + milliseconds(100)), 0x40u);
    EXPECT_EQ(raise.Due(start + milliseconds(150)), 0u) << "once per period";
    EXPECT_EQ(raise.Due(start + milliseconds(350)), 0x40u) << "missed periods raise once";
    EXPECT_EQ(raise.Due(start + milliseconds(390)), 0u);
}

TEST(SimulatedModule, ARaisedStatusBitComesBackAfterAClear)
{
    SimulatedModule module(ModuleModel::KV430, 1);
    module.AddStatusRaise({StatusBit::Err24, milliseconds(1)});
    std::this_thread::sleep_for(milliseconds(3));
    EXPECT_EQ(WordOf(Ask(module, 100, 0).Reply), StatusBit::PowerOn | StatusBit::Reset | StatusBit::Err24);
    Ask(module, 101, 0);
    std::this_thread::sleep_for(milliseconds(3));
    // PowerOn and Reset stay away after the clear; Err24 is back because its period ended during
    // the second sleep.
    EXPECT_EQ(WordOf(Ask(module, 100, 0).Reply), StatusBit::Err24);
}

TEST(SimulatedBus, ReportsEachChangeOfAModulesOutputLevels)
{
    SimulatedBus bus;
    bus.Add(std::make_unique<SimulatedModule>(ModuleModel::KV430, 3));
    std::vector<std::pair<std::uint8_t, std::uint32_t>> reports;
    bus.SetOutputReport(
        [&](std::uint8_t address, std::uint32_t levels) { reports.emplace_back(address, levels); });

    const KvMessage write{3, 1, 64, 0, {0x01, 0x02, 0x80, 0x00}};
    bus.Exchange(write);
    bus.Exchange(write);
    bus.Exchange({3, 100, 0, 0, {}});
    bus.Exchange({3, 103, 0, 0, {34, 34, 0x00, 0x00}}); // no negation of DOUT0..DOUT7 any more
    // The outputs are the inverted little-endian word, hence ~0x00800201 first. The repeated write
    // and message 100 change no level and add no report. Without negation the low byte is 0x01
    // itself, which is ~0x008002FE.
    EXPECT_EQ(reports,
              (std::vector<std::pair<std::uint8_t, std::uint32_t>>{{3, ~0x00800201u}, {3, ~0x008002FEu}}));
}

} // namespace
} // namespace kvsim::test
