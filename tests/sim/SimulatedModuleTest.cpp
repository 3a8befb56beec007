/*
 * Feeds requests straight to a simulated module, with no bus or line between, and compares the
 * replies with worked values. A test sets the outside world through the object's setters, such as
 * SetChannel and SetDigitalInputs, and the settings through the memory commands 102 (read) and 103
 * (write). It then asks for the measured or stored result. Memory outlives PowerCycle, while
 * status bits and outputs start afresh there, so the order of write, power cycle and check
 * matters. The last part checks how numbers are packed and how raw readings become volts or
 * amperes, first without and then with a calibration record.
 */
#include "AskSimulatedModule.h"

#include "sim/ModuleNumberEncoding.h"
#include "sim/SimulatedModule.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace kvsim::test {
namespace {

// Joins the three replies to command 200, parameters 0 to 2, each with four characters, into a
// text of twelve. Padding blanks are kept.
std::string IdentityOf(SimulatedModule &module)
{
    std::string text;
    for (std::uint8_t part = 0; part < 3; ++part) {
        for (std::uint8_t character : Ask(module, 200, part).Reply.Data)
            text += static_cast<char>(character);
    }
    return text;
}

TEST(SimulatedModule, IdentifiesItsModelAndVersion)
{
    SimulatedModule kv230(ModuleModel::KV230, 1);
    SimulatedModule kv432(ModuleModel::KV432, 9);
    // A version of three characters leaves one place free, so the text must end in a blank to stay
    // twelve long.
    kv432.SetVersion("2.1");
    EXPECT_EQ(IdentityOf(kv230), "KV-230  1.05");
    EXPECT_EQ(IdentityOf(kv432), "KV-432  2.1 ");
    const ModuleAnswer answer = Ask(kv432, 200, 1);
    EXPECT_EQ(answer.Reply.Address, 9);
    EXPECT_EQ(answer.Reply.Command, 200);
    EXPECT_EQ(answer.Reply.Parameter, 1);
}

TEST(SimulatedModule, LeavesTheFactoryWithTheDefaultSettings)
{
    SimulatedModule module(ModuleModel::KV430, 17);
    EXPECT_EQ(ReadByte(module, 0, 63), 17);
    EXPECT_EQ(ReadByte(module, 0, 62), 4);
    for (std::uint8_t input = 0; input < 8; ++input)
        EXPECT_EQ(ReadByte(module, 0, input), 0) << "range of AIN" << int(input);
    for (std::uint8_t byte = 0; byte < 4; ++byte) {
        EXPECT_EQ(ReadByte(module, 0, 32 + 3 * byte), 0x00) << "power-on outputs";
        EXPECT_EQ(ReadByte(module, 0, 33 + 3 * byte), 0xFF) << "input negation";
        EXPECT_EQ(ReadByte(module, 0, 34 + 3 * byte), 0xFF) << "output negation";
    }
    EXPECT_EQ(ReadByte(module, 30, 0), 0xFF) << "calibration memory erased";
    EXPECT_EQ(ReadByte(module, 31, 255), 0xFF);

    SimulatedModule currentOnly(ModuleModel::KV232, 1);
    EXPECT_EQ(ReadByte(currentOnly, 0, 3), 4) << "a current-only module is set to its one range";
}

TEST(SimulatedModule, KeepsWhatIsWrittenInEveryBlockAndRefusesBadAccess)
{
    SimulatedModule module(ModuleModel::KV430, 1);
    // A write sends the address twice and then the value twice. Block 0 holds the settings, 30 and
    // 31 the calibration.
    for (std::uint8_t block : {0, 30, 31}) {
        const ModuleAnswer written = Ask(module, 103, block, {200, 200, 0x5A, 0x5A});
        EXPECT_EQ(written.Refused, Refusal::None);
        EXPECT_EQ(ReadByte(module, block, 200), 0x5A) << "block " << int(block);
    }
    EXPECT_EQ(Ask(module, 102, 1, {0, 0, 0, 0}).Refused, Refusal::NoSuchMemory);
    EXPECT_EQ(Ask(module, 103, 29, {0, 0, 1, 1}).Refused, Refusal::NoSuchMemory);
    // Two copies that disagree are refused: here the address (5 and 6), in the next line the value
    // (1 and 2).
    EXPECT_EQ(Ask(module, 102, 0, {5, 6, 0, 0}).Refused, Refusal::InvalidParameter);
    EXPECT_EQ(Ask(module, 103, 0, {5, 5, 1, 2}).Refused, Refusal::InvalidParameter);
    EXPECT_EQ(ReadByte(module, 0, 5), 0) << "a garbled write stores nothing";
    // Taking the flag also clears it, so the writes of the loop are reported once and the second
    // call finds nothing.
    EXPECT_TRUE(module.TakeMemoryChanged());
    EXPECT_FALSE(module.TakeMemoryChanged());
}

TEST(SimulatedModule, TakesANewBusAddressOnlyAtTheNextPowerOn)
{
    SimulatedModule module(ModuleModel::KV430, 1);
    // Address 63 holds the bus address. The module answers by the one it took at power-on, so the
    // stored 7 and the active 1 differ until the power cycle.
    WriteByte(module, 0, 63, 7);
    EXPECT_EQ(module.BusAddress(), 1) << "the read-back still reaches the old address";
    EXPECT_EQ(ReadByte(module, 0, 63), 7);
    module.PowerCycle();
    EXPECT_EQ(module.BusAddress(), 7);
}

TEST(SimulatedModule, AFaultyCellReadsBackDifferent)
{
    SimulatedModule module(ModuleModel::KV430, 1);
    module.AddFaultyCell(0, 62);
    WriteByte(module, 0, 62, 6);
    EXPECT_NE(ReadByte(module, 0, 62), 6);
    // The neighbouring cell shows that the fault is tied to one address and not to the whole
    // block.
    WriteByte(module, 0, 61, 6);
    EXPECT_EQ(ReadByte(module, 0, 61), 6);
}

// Both styles store and read the same bytes; only what surrounds the byte in the reply differs.
TEST(SimulatedModule, MemoryRepliesRepeatTheAddressOrCarryZerosInReadsAndWrites)
{
    struct Case {
        MemoryReplies Style;
        std::array<std::uint8_t, 4> WriteReply;
        std::array<std::uint8_t, 4> ReadReply;
    };
    // The value is the third byte of a read reply in all three styles, so a reader can take it
    // from there without knowing the style.
    const Case cases[] = {
        {MemoryReplies::RepeatAddress, {40, 40, 15, 15}, {40, 40, 15, 0}},
        {MemoryReplies::Zeros, {0, 0, 0, 0}, {0, 0, 15, 0}},
        {MemoryReplies::AddressInReads, {0, 0, 0, 0}, {40, 40, 15, 0}},
    };
    for (const auto &c : cases) {
        SimulatedModule module(ModuleModel::KV430, 1);
        module.SetMemoryReplies(c.Style);
        // Handle gets the complete message, so that the reply can be compared whole, address and
        // command included.
        const ModuleAnswer written = module.Handle({1, 103, 0, 0, {40, 40, 15, 15}});
        EXPECT_EQ(written.Refused, Refusal::None);
        EXPECT_EQ(written.Reply, (KvMessage{1, 103, 0, 0, c.WriteReply}));
        const ModuleAnswer read = module.Handle({1, 102, 0, 0, {40, 40, 0, 0}});
        EXPECT_EQ(read.Reply, (KvMessage{1, 102, 0, 0, c.ReadReply}));
    }
}

TEST(SimulatedModule, ReportsDigitalInputsThroughTheNegationMask)
{
    SimulatedModule module(ModuleModel::KV430, 1);
    module.SetDigitalInputs(0);
    // An input reads as its level exclusive-or its mask bit: level 0 with mask 1 gives 1.
    EXPECT_EQ(WordOf(Ask(module, 0, 64).Reply), 0xFFFFFFFFu) << "every input negated by default";

    for (std::uint8_t byte = 0; byte < 4; ++byte)
        WriteByte(module, 0, 33 + 3 * byte, 0x00);
    // The low byte travels first, eight inputs to a byte: input 0 gives 0x01 in the first byte,
    // input 9 gives 0x02 in the second.
    module.SetDigitalInputs((1u << 0) | (1u << 9));
    const KvMessage reply = Ask(module, 0, 64).Reply;
    EXPECT_EQ(reply.Data, (std::array<std::uint8_t, 4>{0x01, 0x02, 0x00, 0x00}));

    WriteByte(module, 0, 42, 0x80); // negate DIN31 only
    EXPECT_EQ(WordOf(Ask(module, 0, 64).Reply), 0x80000201u);
}

TEST(SimulatedModule, DrivesOutputsThroughTheNegationMaskFromTheirPowerOnState)
{
    SimulatedModule module(ModuleModel::KV430, 1);
    EXPECT_EQ(module.DigitalOutputs(), 0u) << "power-on state all clear";

    WriteByte(module, 0, 41, 0x80); // DOUT31 on after power-on
    WriteByte(module, 0, 32, 0x01); // DOUT0 on after power-on
    module.PowerCycle();
    // The negation mask is still 0xFF here, yet the stored bits appear unchanged: the power-on
    // state bypasses the mask, unlike the word written by command 1 below.
    EXPECT_EQ(module.DigitalOutputs(), 0x80000001u);

    EXPECT_EQ(Ask(module, 1, 64, {0x0F, 0, 0, 0}).Refused, Refusal::None);
    EXPECT_EQ(module.DigitalOutputs(), ~0x0000000Fu) << "all outputs negated by default";
    // No output is written again after this. The module keeps the word it was sent, 0x0F, and
    // applies the new mask to it, so the outputs turn from 0xFFFFFFF0 to 0x0000000F.
    for (std::uint8_t byte = 0; byte < 4; ++byte)
        WriteByte(module, 0, 34 + 3 * byte, 0x00);
    EXPECT_EQ(module.DigitalOutputs(), 0x0000000Fu);
    EXPECT_EQ(Ask(module, 1, 0, {1, 0, 0, 0}).Refused, Refusal::InvalidParameter);
}

TEST(SimulatedModule, StatusRegisterFlagsPowerOnUntilCleared)
{
    SimulatedModule module(ModuleModel::KV430, 1);
    EXPECT_EQ(WordOf(Ask(module, 100, 0).Reply), StatusBit::PowerOn | StatusBit::Reset);
    EXPECT_EQ(Ask(module, 101, 0).Refused, Refusal::None);
    EXPECT_EQ(WordOf(Ask(module, 100, 0).Reply), 0u);
    module.RaiseStatusBits(StatusBit::Err24 | (1u << 31));
    // Low byte first again: bit 31 is the 0x80 of the last byte.
    EXPECT_EQ(Ask(module, 100, 0).Reply.Data, (std::array<std::uint8_t, 4>{0x40, 0x00, 0x00, 0x80}));
    module.PowerCycle();
    EXPECT_EQ(WordOf(Ask(module, 100, 0).Reply), StatusBit::PowerOn | StatusBit::Reset);
}

TEST(SimulatedModule, RefusesWhatItDoesNotKnow)
{
    SimulatedModule kv230(ModuleModel::KV230, 1);
    EXPECT_EQ(Ask(kv230, 55, 0).Refused, Refusal::UnknownCommand);
    // A KV-230 has four inputs: parameters 0 to 3 give their values and 16 to 19 their raw
    // readings, so 4 and 20 are the first ones refused.
    EXPECT_EQ(Ask(kv230, 0, 4).Refused, Refusal::InvalidParameter) << "a KV-230 has no AIN4";
    EXPECT_EQ(Ask(kv230, 0, 20).Refused, Refusal::InvalidParameter);
    EXPECT_EQ(Ask(kv230, 0, 19).Refused, Refusal::None);
    EXPECT_EQ(Ask(kv230, 200, 3).Refused, Refusal::InvalidParameter);
    EXPECT_EQ(Ask(kv230, 100, 1).Refused, Refusal::InvalidParameter);
    // A refusal still repeats command and parameter, which lets the asker match it to its request.
    const ModuleAnswer refused = Ask(kv230, 55, 7);
    EXPECT_EQ(refused.Reply.Command, 55);
    EXPECT_EQ(refused.Reply.Parameter, 7);
}

TEST(ModuleNumberEncoding, PacksSignMagnitudeAndPlaces)
{
    // 12345 is 0x3039, sent low byte first, and the fourth byte is the number of decimal places. A
    // negative number only sets the top bit of the third byte. That leaves 23 bits for the
    // magnitude, so 9,000,000 is cut to 8,388,607 (0x7FFFFF).
    EXPECT_EQ(EncodeModuleNumber({12345, 2}), (std::array<std::uint8_t, 4>{0x39, 0x30, 0x00, 0x02}));
    EXPECT_EQ(EncodeModuleNumber({-12345, 2}), (std::array<std::uint8_t, 4>{0x39, 0x30, 0x80, 0x02}));
    EXPECT_EQ(EncodeModuleNumber({9'000'000, 0}), (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0x7F, 0x00}));
    EXPECT_EQ(EncodeModuleNumber({-9'000'000, 6}), (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0x06}));
}

// One range code with a source below its full scale, so that the reading does not saturate even
// with the gain error added.
struct RangeCase {
    std::uint8_t RangeCode;
    double Applied;      // volts, or milliamperes
    double ReportedUnit; // what one unit of Applied reads as: volts, or amperes
    double Resolution;   // of the uncalibrated value as reported
};

class AnalogRanges : public testing::TestWithParam<RangeCase> {};

TEST_P(AnalogRanges, UncalibratedValueIsTheNominalConversionOfTheRawReading)
{
    const RangeCase range = GetParam();
    SimulatedModule module(ModuleModel::KV430, 1);
    WriteByte(module, 0, 2, range.RangeCode);
    // The source comes with a gain error of 1 % and an offset of -40 counts, both of which must
    // show in the raw reading.
    module.SetChannel(2, {range.Applied, 1.01, -40.0});

    const double raw = NumberOf(Ask(module, 0, 18).Reply);
    const double fullScale = range.RangeCode == 4 ? 20.0 : std::array{10.0, 5.0, 2.0, 1.0}[range.RangeCode];
    // Full scale is nominally 30000 counts. For 9 V in the 10 V range: 27000 * 1.01 - 40 = 27230,
    // which then reads as about 9.077 V, errors included.
    EXPECT_EQ(raw, std::round(range.Applied / fullScale * 30000 * 1.01 - 40.0));
    const double value = NumberOf(Ask(module, 0, 2).Reply);
    EXPECT_NEAR(value, raw * fullScale / 30000 * range.ReportedUnit, range.Resolution);
}

// Computes the record as the calibration does (zero and span raw readings, gain rounded half
// to even), stores it, and expects the calibrated value to read what is applied.
TEST_P(AnalogRanges, ACalibrationRecordMakesTheInputReadTheAppliedValue)
{
    const RangeCase range = GetParam();
    // One input from each calibration block: AIN0 is in block 30, AIN5 in block 31.
    for (int input : {0, 5}) {
        SimulatedModule module(ModuleModel::KV430, 1);
        WriteByte(module, 0, static_cast<std::uint8_t>(input), range.RangeCode);
        // Starts from the module's own channel, so its built-in gain and offset errors stay and
        // only the source changes.
        AnalogChannel channel = module.Channel(input);

        channel.Source = 0.0;
        module.SetChannel(input, channel);
        const double zero = NumberOf(Ask(module, 0, static_cast<std::uint8_t>(16 + input)).Reply);
        ASSERT_NE(zero, 0.0) << "every input has an offset error to correct";
        channel.Source = range.Applied;
        module.SetChannel(input, channel);
        const double span = NumberOf(Ask(module, 0, static_cast<std::uint8_t>(16 + input)).Reply);

        // The gain turns counts into units of the last decimal place. Without errors, 9 V is 27000
        // counts and 9000 mV, a factor of 0.3333, stored as 3333 with divisor 10000.
        const bool tenths = range.RangeCode == 3;
        const double gainFactor = range.Applied * (tenths ? 10000 : 1000) / (span - zero);
        const double divisor = tenths ? 1000 : 10000;
        const auto gain = static_cast<std::uint16_t>(std::nearbyint(gainFactor * divisor));
        // The offset is added to the raw reading, hence the opposite sign: a zero of 40 is stored
        // as 0xFFD8. The step through int16_t is needed because converting a negative double
        // directly to an unsigned type is undefined.
        const auto offset = static_cast<std::uint16_t>(static_cast<std::int16_t>(-std::nearbyint(zero)));
        const std::uint8_t places =
            std::array<std::uint8_t, 5>{0x83, 0x83, 0x83, 0x84, 0x86}[range.RangeCode];
        const std::array<std::uint8_t, 7> record{static_cast<std::uint8_t>(offset),
                                                 static_cast<std::uint8_t>(offset >> 8),
                                                 static_cast<std::uint8_t>(gain),
                                                 static_cast<std::uint8_t>(gain >> 8),
                                                 static_cast<std::uint8_t>(int(divisor)),
                                                 static_cast<std::uint8_t>(int(divisor) >> 8),
                                                 places};
        const std::uint8_t block = static_cast<std::uint8_t>(30 + input / 4);
        // Each input has 64 bytes and each range 8 of them, seven in use. AIN5 with code 3 starts
        // at 64 + 24 = 88.
        const int base = (input % 4) * 64 + range.RangeCode * 8;
        for (int k = 0; k < 7; ++k)
            WriteByte(module, block, static_cast<std::uint8_t>(base + k), record[k]);

        const double expected = range.Applied * range.ReportedUnit;
        // Allows for half a step of gain rounding plus one unit of the last decimal place: about
        // 0.00135 + 0.001 V for 9 V with gain 3333.
        const double tolerance = expected * 0.5 / gain + std::pow(10.0, -(places & 0x7F));
        EXPECT_NEAR(NumberOf(Ask(module, 0, static_cast<std::uint8_t>(input)).Reply), expected, tolerance)
            << "AIN" << input;

        // A point that took no part in computing the record shows that offset and gain are each
        // right.
        channel.Source = range.Applied / 2;
        module.SetChannel(input, channel);
        EXPECT_NEAR(NumberOf(Ask(module, 0, static_cast<std::uint8_t>(input)).Reply), expected / 2, tolerance)
            << "AIN" << input << " at half the span";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRange, AnalogRanges,
                         testing::Values(RangeCase{0, 9.0, 1.0, 0.001}, RangeCase{1, 4.5, 1.0, 0.001},
                                         RangeCase{2, 1.9, 1.0, 0.001}, RangeCase{3, 0.9, 1.0, 0.0001},
                                         RangeCase{4, 19.5, 0.001, 0.000001}));

TEST(SimulatedModule, ACurrentOnlyModuleMeasuresCurrentWhateverRangeIsStored)
{
    SimulatedModule module(ModuleModel::KV432, 1);
    // Code 0 would be the 10 V range on a KV-430; here 12 mA must still read as 0.012 A.
    WriteByte(module, 0, 6, 0);
    module.SetChannel(6, {12.0, 1.0, 0.0});
    EXPECT_NEAR(NumberOf(Ask(module, 0, 6).Reply), 0.012, 1e-6);
}

TEST(SimulatedModule, AnOverloadedInputSaturates)
{
    SimulatedModule module(ModuleModel::KV430, 1);
    // 25 V in the 10 V range would be 75000 counts. The limit is 32767 both ways, and -32767 still
    // converts to about -10.92 V.
    module.SetChannel(0, {25.0, 1.0, 0.0});
    module.SetChannel(1, {-25.0, 1.0, 0.0});
    EXPECT_EQ(NumberOf(Ask(module, 0, 16).Reply), 32767);
    EXPECT_EQ(NumberOf(Ask(module, 0, 17).Reply), -32767);
    EXPECT_LT(NumberOf(Ask(module, 0, 1).Reply), -10.0) << "the sign travels in the module number";
}

} // namespace
} // namespace kvsim::test
