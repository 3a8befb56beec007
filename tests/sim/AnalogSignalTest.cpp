/*
 * Checks the simulated input signals alone, then as the source of a module's input, and last as
 * chosen by command line options and carried into a bus. A signal remembers its position and moves
 * on with each sample taken, so the order of the requests decides the expected values.
 */
#include "AskSimulatedModule.h"

#include "sim/AnalogSignal.h"
#include "sim/BusSetup.h"
#include "sim/KvsimOptions.h"
#include "sim/SimulatedModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kvsim::test {
namespace {

// The signal is taken by value, so each call advances its own copy from the position it was given.
std::vector<double> Samples(AnalogSignal signal, int count)
{
    std::vector<double> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back(signal.Next());
    return samples;
}

TEST(AnalogSignal, ListsCycleAndRampsStartAgainOnceTheirEndIsPassed)
{
    EXPECT_EQ(Samples(AnalogSignal::Constant(2.5), 3), (std::vector{2.5, 2.5, 2.5}));
    EXPECT_EQ(Samples(AnalogSignal::Cycle({1, 2, 3}), 7), (std::vector<double>{1, 2, 3, 1, 2, 3, 1}));
    // The arguments are start, end and step. The end itself is delivered before the ramp starts
    // again.
    EXPECT_EQ(Samples(AnalogSignal::Ramp(0, 1, 0.5), 5), (std::vector{0.0, 0.5, 1.0, 0.0, 0.5}));
    // After 0.5 the next step would be 1.0, past 0.9, so the ramp starts again without reaching
    // the end.
    EXPECT_EQ(Samples(AnalogSignal::Ramp(0, 0.9, 0.5), 3), (std::vector{0.0, 0.5, 0.0}))
        << "To is not passed";
    // A falling ramp needs a negative step: after 4 comes -4, which is past the end.
    EXPECT_EQ(Samples(AnalogSignal::Ramp(20, 4, -8), 4), (std::vector<double>{20, 12, 4, 20}));

    // 0.1 is not exact in binary: the ramp still reaches its end after ten steps.
    const std::vector<double> tenths = Samples(AnalogSignal::Ramp(0, 1, 0.1), 12);
    EXPECT_NEAR(tenths[10], 1.0, 1e-12);
    // The twelfth sample is the restart and must be exactly the start value, with no rounding left
    // over from the steps.
    EXPECT_EQ(tenths[11], 0.0);
}

TEST(AnalogSignal, NoiseStaysWithinItsBandAndRepeatsWithItsSeed)
{
    // Centre 5, half-width 0.25 and seed 3 give a band from 4.75 to 5.25.
    const std::vector<double> noise = Samples(AnalogSignal::Noise(5, 0.25, 3), 2000);
    const auto [low, high] = std::minmax_element(noise.begin(), noise.end());
    EXPECT_GE(*low, 4.75);
    EXPECT_LE(*high, 5.25);
    // These bounds lie 0.05 inside the band, so noise bunched around its centre would fail. The
    // fixed seed gives the same samples in each run.
    EXPECT_LT(*low, 4.8) << "the band is used";
    EXPECT_GT(*high, 5.2);
    EXPECT_EQ(Samples(AnalogSignal::Noise(5, 0.25, 3), 2000), noise);
    EXPECT_NE(Samples(AnalogSignal::Noise(5, 0.25, 4), 2000), noise);
}

TEST(AnalogSignal, EveryMeasurementOfTheInputTakesTheNextSample)
{
    SimulatedModule module(ModuleModel::KV430, 1);
    module.SetChannel(3, {0.0, 1.0, 0.0});
    module.SetSignal(3, AnalogSignal::Cycle({1.0, 2.0, 4.0}));
    EXPECT_NEAR(NumberOf(Ask(module, 0, 3).Reply), 1.0, 0.001);
    // This request takes the second sample, 2.0, which is why the next reading gives 4.0 and not
    // 2.0.
    EXPECT_NEAR(NumberOf(Ask(module, 0, 19).Reply), 6000, 1) << "a raw reading is a measurement too";
    EXPECT_NEAR(NumberOf(Ask(module, 0, 3).Reply), 4.0, 0.001);
    EXPECT_NEAR(NumberOf(Ask(module, 0, 3).Reply), 1.0, 0.001);
    // The channel's Source holds the sample last taken, no longer the 0.0 set above.
    EXPECT_EQ(module.Channel(3).Source, 1.0);
    // Neither of these two requests takes a sample: the last reading gave 1.0, and the next one
    // still gives 2.0.
    Ask(module, 0, 2);
    Ask(module, 102, 0, {3, 3, 0, 0});
    EXPECT_NEAR(NumberOf(Ask(module, 0, 3).Reply), 2.0, 0.001) << "other requests leave the signal alone";
}

TEST(AnalogSignal, KvsimTakesTheLastSourceGivenForAnInput)
{
    std::string error;
    // Input 0 has a list, input 1 a ramp and then a constant, input 2 noise, and input 3 a list, a
    // constant and another list. The option --ain-error is no source and does not displace the
    // list of input 0.
    const std::vector<std::string_view> arguments{
        "--module", "KV-232:2", "--ain-list",  "0=4,8,12", "--ain-ramp",  "1=4,20,8",
        "--ain",    "1=5",      "--ain-noise", "2=10,0",   "--ain-list",  "3=1",
        "--ain",    "3=7",      "--ain-list",  "3=16,20",  "--ain-error", "0=1,0"};
    const auto options = ParseKvsimOptions(arguments, error);
    ASSERT_TRUE(options) << error;
    const ModuleOptions &module = options->Modules.at(0);
    // Only input 1 ends with a constant. Inputs 0, 2 and 3 end with signals, hence three of those.
    ASSERT_EQ(module.Sources.size(), 1u);
    EXPECT_EQ(module.Sources[0], (std::pair<int, double>{1, 5.0}));
    ASSERT_EQ(module.Signals.size(), 3u);

    SimulatedBus bus;
    ASSERT_TRUE(SetUpBus(*options, bus, error)) << error;
    bus.WithModule(0, [](SimulatedModule &simulated) {
        // Keeps each Source and sets the other two values as in the module test above, so that the
        // readings follow the sources.
        for (int input = 0; input < 4; ++input)
            simulated.SetChannel(input, {simulated.Channel(input).Source, 1.0, 0.0});
        const auto milliamps = [&](int input) {
            // Replies are a thousandth of the numbers in the options: 0.004 is compared as 4.
            return NumberOf(Ask(simulated, 0, std::uint8_t(input)).Reply) * 1000;
        };
        EXPECT_NEAR(milliamps(0), 4, 0.001);
        EXPECT_NEAR(milliamps(0), 8, 0.001);
        EXPECT_NEAR(milliamps(1), 5, 0.001);
        // The dropped ramp would have given 4 and then 12.
        EXPECT_NEAR(milliamps(1), 5, 0.001);
        EXPECT_NEAR(milliamps(2), 10, 0.001);
        // A half width of zero leaves only the centre.
        EXPECT_NEAR(milliamps(3), 16, 0.001);
        EXPECT_NEAR(milliamps(3), 20, 0.001);
    });

    // Refused in turn: an input option before any module, an empty list, an empty item, a ramp
    // without a step, with a zero step or with one leading away from its end, noise without a
    // width or with a negative one, and input 4 on a KV-230.
    for (const std::vector<std::string_view> &bad : {std::vector<std::string_view>{"--ain-list", "0=1"},
                                                     {"--module", "KV-430", "--ain-list", "0="},
                                                     {"--module", "KV-430", "--ain-list", "0=1,,2"},
                                                     {"--module", "KV-430", "--ain-ramp", "0=0,10"},
                                                     {"--module", "KV-430", "--ain-ramp", "0=0,10,0"},
                                                     {"--module", "KV-430", "--ain-ramp", "0=0,10,-1"},
                                                     {"--module", "KV-430", "--ain-noise", "0=5"},
                                                     {"--module", "KV-430", "--ain-noise", "0=5,-1"},
                                                     {"--module", "KV-230", "--ain-noise", "4=5,1"}}) {
        EXPECT_FALSE(ParseKvsimOptions(bad, error)) << bad.back();
    }
}

} // namespace
} // namespace kvsim::test
