// ModuleRequest through the real driver libraries to the simulated module, over a real
// pseudo-terminal and real UDP on loopback.

#include "SimulatedLink.h"

#include "link/ModuleNumber.h"
#include "sim/FaultPlan.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kvsim::test {
namespace {

using Clock = std::chrono::steady_clock;

// A generous bound: only a hang should ever come near it.
constexpr auto NoHang = std::chrono::seconds(10);

// These are bus addresses, not positions. WithModule counts modules from 0 in the order they were
// added, so address 1 is index 0 and address 2 is index 1.
constexpr std::uint8_t Kv430 = 1;
constexpr std::uint8_t Kv232 = 2;

// Keeps all four data bytes, zeros included, so that a reply with a missing character fails the
// comparison instead of passing as a shorter string.
std::string Characters(const SimulatedLink::Reply &reply)
{
    return {reply.Data.begin(), reply.Data.end()};
}

// Runs each of its tests once per wire, against a bus with two modules. Tests send requests
// through the link as a driver user would, and reach behind it with WithModule to set inputs or
// look at outputs.
class EndToEnd : public testing::TestWithParam<Wire> {
protected:
    EndToEnd()
    {
        // The order of these two calls fixes the indexes that the tests pass to WithModule.
        bus_.Add(std::make_unique<SimulatedModule>(ModuleModel::KV430, Kv430));
        bus_.Add(std::make_unique<SimulatedModule>(ModuleModel::KV232, Kv232));
    }

    // The link is opened here and not in the constructor because ASSERT_EQ returns from its
    // function, which a constructor does not allow. A fatal failure here also keeps the test body
    // from running on a link that did not open.
    void SetUp() override
    {
        link_ = std::make_unique<SimulatedLink>(GetParam(), bus_);
        ASSERT_EQ(link_->OpenCode(), 0) << link_->ErrorText(link_->OpenCode());
    }

    // Declared before the link, which was built on it: members are destroyed in reverse order, so
    // the link goes first and never outlives its bus.
    SimulatedBus bus_;
    std::unique_ptr<SimulatedLink> link_;
};

TEST_P(EndToEnd, IdentifiesEachModuleOnTheBus)
{
    for (const auto &[address, expected] :
         {std::pair{Kv430, "KV-430  1.05"}, std::pair{Kv232, "KV-232  1.05"}}) {
        std::string identity;
        for (std::uint8_t part = 0; part < 3; ++part) {
            // Command 200 returns four characters of the identity for each parameter: "KV-4", "30
            // " and "1.05" for the first module. Three parts make twelve characters, so the two
            // spaces before the version belong to the text.
            const auto reply = link_->Request(address, 200, part);
            ASSERT_EQ(reply.Error, 0) << link_->ErrorText(reply.Error);
            identity += Characters(reply);
        }
        EXPECT_EQ(identity, expected);
    }
}

TEST_P(EndToEnd, WritesAndReadsBackConfigurationMemory)
{
    // As every link start: the identification also shows the Modbus driver that the line does
    // not echo, before a write whose reply repeats its request.
    ASSERT_EQ(link_->Request(Kv430, 200, 0).Error, 0);
    // The cells include 63 of block 0, which holds the module's own address, and one in block 31
    // with a value above 0x7F, so that a sign error in the byte would show.
    for (const auto &[block, address, value] :
         {std::tuple{0, 5, 3}, std::tuple{0, 63, 9}, std::tuple{31, 200, 0x86}}) {
        // A write carries the address twice and then the value twice, for example 63, 63, 9, 9. A
        // read repeats only the address, and the value comes back in the third data byte.
        const auto written = link_->Request(
            Kv430, 103, std::uint8_t(block),
            {std::uint8_t(address), std::uint8_t(address), std::uint8_t(value), std::uint8_t(value)});
        ASSERT_EQ(written.Error, 0) << link_->ErrorText(written.Error);
        const auto read =
            link_->Request(Kv430, 102, std::uint8_t(block), {std::uint8_t(address), std::uint8_t(address)});
        ASSERT_EQ(read.Error, 0) << link_->ErrorText(read.Error);
        EXPECT_EQ(read.Data[2], value) << "block " << block << " address " << address;
    }
    // Cell 63 now says 9, yet the module must still answer at 1.
    EXPECT_EQ(link_->Request(Kv430, 200, 0).Error, 0) << "a new address counts from the next power-on";

    // Writing to a faulty cell is still acknowledged without an error. Only reading the cell back
    // shows that the value was not kept, which is why a write alone proves nothing.
    bus_.WithModule(0, [](SimulatedModule &module) { module.AddFaultyCell(0, 62); });
    ASSERT_EQ(link_->Request(Kv430, 103, 0, {62, 62, 6, 6}).Error, 0);
    EXPECT_NE(link_->Request(Kv430, 102, 0, {62, 62}).Data[2], 6);
}

TEST_P(EndToEnd, ReadsCalibratedAndRawAnalogValues)
{
    bus_.WithModule(0, [](SimulatedModule &module) { module.SetChannel(3, {7.5, 1.004, -21.0}); });
    // Parameter 19 asks for the raw reading of channel 3, parameter 3 for its calibrated value.
    // The raw one is compared with what the module itself reports, so it must match exactly.
    const auto raw = link_->Request(Kv430, 0, 19);
    ASSERT_EQ(raw.Error, 0) << link_->ErrorText(raw.Error);
    const std::int32_t expectedRaw =
        bus_.WithModule(0, [](SimulatedModule &module) { return module.RawReading(3); });
    EXPECT_EQ(DecodeModuleNumber(raw.Data[0], raw.Data[1], raw.Data[2], raw.Data[3]), expectedRaw);

    const auto value = link_->Request(Kv430, 0, 3);
    ASSERT_EQ(value.Error, 0);
    // The calibrated value has to come back near the 7.5 of the source despite the other two
    // numbers given to the channel; the tolerance leaves room for the conversion.
    EXPECT_NEAR(DecodeModuleNumber(value.Data[0], value.Data[1], value.Data[2], value.Data[3]), 7.5, 0.05);

    // This source is set in milliamperes but read in amperes, so -4.0 becomes -0.004. The
    // tolerance of 1e-6 is small enough to catch a lost sign or a wrong scale.
    bus_.WithModule(1, [](SimulatedModule &module) { module.SetChannel(1, {-4.0, 1.0, 0.0}); });
    const auto negative = link_->Request(Kv232, 0, 1);
    ASSERT_EQ(negative.Error, 0);
    EXPECT_NEAR(DecodeModuleNumber(negative.Data[0], negative.Data[1], negative.Data[2], negative.Data[3]),
                -0.004, 1e-6)
        << "amperes, with the sign";
}

TEST_P(EndToEnd, CarriesDigitalWordsAndTheStatusRegister)
{
    // Zeroing cells 33, 36, 39 and 42 of block 0 turns off the factory negation of the inputs,
    // which would otherwise invert the word read below. The module handles these messages
    // directly, without the wire, and they take effect at once, unlike a new address.
    bus_.WithModule(0, [](SimulatedModule &module) {
        for (std::uint8_t byte = 0; byte < 4; ++byte)
            module.Handle(
                {Kv430, 103, 0, 0, {std::uint8_t(33 + 3 * byte), std::uint8_t(33 + 3 * byte), 0, 0}});
        module.SetDigitalInputs(0x80000201);
    });
    const auto inputs = link_->Request(Kv430, 0, 64);
    ASSERT_EQ(inputs.Error, 0) << link_->ErrorText(inputs.Error);
    // The word travels with its lowest byte first: 0x80000201 arrives as 01, 02, 00, 80.
    EXPECT_EQ(inputs.Data, (std::array<std::uint8_t, 4>{0x01, 0x02, 0x00, 0x80}));

    // The bytes form 0xFF0000F0. The negation of the outputs was left on, so the module drives the
    // complement, 0x00FFFF0F.
    ASSERT_EQ(link_->Request(Kv430, 1, 64, {0xF0, 0x00, 0x00, 0xFF}).Error, 0);
    EXPECT_EQ(bus_.WithModule(0, [](SimulatedModule &module) { return module.DigitalOutputs(); }),
              0x00FFFF0Fu)
        << "through the default negation of every output";

    // The register has to be read before command 101 clears it; afterwards the same request
    // returns four zeros.
    const auto status = link_->Request(Kv430, 100, 0);
    ASSERT_EQ(status.Error, 0);
    EXPECT_EQ(status.Data, (std::array<std::uint8_t, 4>{0x30, 0x00, 0x00, 0x00}));
    ASSERT_EQ(link_->Request(Kv430, 101, 0).Error, 0);
    EXPECT_EQ(link_->Request(Kv430, 100, 0).Data, (std::array<std::uint8_t, 4>{}));
}

TEST_P(EndToEnd, RefusalsBecomeDriverCodes)
{
    // Here the module does answer, but with a refusal. The driver turns an unknown command into 17
    // and a refused parameter into 18, so neither is mistaken for a timeout, which is 4.
    const auto unknown = link_->Request(Kv430, 250, 0);
    EXPECT_EQ(unknown.Error, 17);
    EXPECT_EQ(link_->ErrorText(unknown.Error), "Modul nezná příkaz");
    // Command 102 itself is known, but there is no block 7, so the refusal concerns the parameter.
    const auto noBlock = link_->Request(Kv430, 102, 7, {1, 1});
    EXPECT_EQ(noBlock.Error, 18);
    EXPECT_EQ(link_->ErrorText(noBlock.Error), "Modul odmítl parametr příkazu");
    EXPECT_EQ(noBlock.Data, (std::array<std::uint8_t, 4>{})) << "a failed exchange leaves zeros";
    EXPECT_EQ(link_->Request(Kv232, 0, 4).Error, 18) << "a KV-232 has no AIN4";
}

TEST_P(EndToEnd, AnAddressNobodyAnswersTimesOut)
{
    // Both attempts wait out the reply timeout: the link is opened again with the short one.
    link_.reset();
    // The old link had to be reset first: the assignment alone would build the new link while the
    // old one was still open.
    link_ = std::make_unique<SimulatedLink>(GetParam(), bus_, SerialServer::Options{},
                                            SimulatedLink::FailingTimeoutMs);
    ASSERT_EQ(link_->OpenCode(), 0) << link_->ErrorText(link_->OpenCode());
    // A steady clock is used so that a change of the system time cannot distort the measured wait.
    const auto started = Clock::now();
    const auto reply = link_->Request(99, 200, 0);
    EXPECT_LT(Clock::now() - started, NoHang);
    EXPECT_EQ(reply.Error, 4);
    EXPECT_EQ(link_->ErrorText(reply.Error), "Modul neodpovídá");
    // An address that does answer is asked on the same link, to show that the timeouts left
    // nothing behind that spoils the next exchange.
    EXPECT_EQ(link_->Request(Kv430, 200, 0).Error, 0) << "the link carries on";
}

// Every test of the fixture runs once for each of these four wires, and the printed form of the
// wire becomes part of the test name.
INSTANTIATE_TEST_SUITE_P(EveryWire, EndToEnd,
                         testing::Values(Wire::Vexlink2Pty, Wire::ModbusPty, Wire::UdpIpv4, Wire::UdpIpv6),
                         testing::PrintToStringParamName());

// One fault and the driver code it should end in, which may depend on the wire. A code of 0 means
// that the exchange succeeds in spite of the fault.
struct FaultCase {
    // In the text form that ParseFaultRule reads, so the table also exercises the parser.
    const char *Rule;
    int SerialCode; // -1: not a fault of this wire
    int UdpCode;
    std::int32_t TimeoutMs; // the reply timeout the case needs
};

std::ostream &operator<<(std::ostream &out, const FaultCase &fault)
{
    return out << fault.Rule;
}

struct FaultOnWire {
    Wire OnWire;
    FaultCase Fault;
};

// Used for failure messages and, after cleaning, for the test names, so the text must differ
// between any two parameters.
std::ostream &operator<<(std::ostream &out, const FaultOnWire &param)
{
    return out << param.OnWire << " " << param.Fault;
}

// Timeouts, checksum errors and foreign replies are retried by the driver (two attempts), so a
// fault of one exchange is survived and only a lasting one ends in its code.
// A case that must fail waits out both attempts, so it gets the short timeout. A fault of one
// exchange costs its first attempt a whole timeout and leaves the retry no spare attempt, so the
// retry keeps the generous one; so does a reply that comes late but in time.
constexpr std::int32_t Fails = SimulatedLink::FailingTimeoutMs;
constexpr std::int32_t Succeeds = SimulatedLink::TimeoutMs;
// With "no-reply" both attempts go unanswered and the result is 4; with "no-reply:count=1" only
// the first does, and the retry returns 0. A vanished device gives 7 on a serial wire, but over
// UDP it gives the same 4 as silence.
constexpr FaultCase FaultCases[] = {
    {"no-reply", 4, 4, Fails},
    {"no-reply:count=1", 0, 0, Succeeds},
    {"bad-checksum", 5, 5, Fails},
    {"bad-checksum:count=1", 0, 0, Succeeds},
    {"wrong-address", 6, 6, Fails},
    {"noise", 0, 0, Succeeds},
    {"delay:ms=100", 0, 0, Succeeds},
    {"delay:ms=5000", 4, 4, Fails},
    {"vanish", 7, 4, Fails},
    {"stale-reply", -1, 0, Succeeds},
    {"duplicate-reply", -1, 0, Succeeds},
    // The first attempt's reply comes inside the repeated attempt, before that one's own reply.
    {"delay:ms=700,count=1", 0, 0, Succeeds},
};

std::vector<FaultOnWire> FaultsOnEveryWire()
{
    std::vector<FaultOnWire> params;
    for (Wire wire : {Wire::Vexlink2Pty, Wire::ModbusPty, Wire::UdpIpv4, Wire::UdpIpv6}) {
        for (const FaultCase &fault : FaultCases) {
            // Picks the column for the wire and drops the cases marked -1. Of the twelve cases the
            // two serial wires take ten each and the two UDP wires all twelve, 44 tests in total.
            if ((IsSerial(wire) ? fault.SerialCode : fault.UdpCode) >= 0)
                params.push_back({wire, fault});
        }
    }
    return params;
}

// Has no shared set-up, because the reply timeout the link is opened with depends on the fault.
class EndToEndFaults : public testing::TestWithParam<FaultOnWire> {};

TEST_P(EndToEndFaults, EndInTheDriversCodeWithoutHanging)
{
    const auto [wire, fault] = GetParam();
    const int expected = IsSerial(wire) ? fault.SerialCode : fault.UdpCode;
    SimulatedBus bus;
    bus.Add(std::make_unique<SimulatedModule>(ModuleModel::KV430, Kv430));
    // The two cells get different values, so the value in a reply tells which request it answers:
    // 0x55 for cell 20 and 0x66 for cell 21.
    bus.WithModule(0, [](SimulatedModule &module) {
        module.Handle({Kv430, 103, 0, 0, {20, 20, 0x55, 0x55}});
        module.Handle({Kv430, 103, 0, 0, {21, 21, 0x66, 0x66}});
    });
    SimulatedLink link(wire, bus, SerialServer::Options{}, fault.TimeoutMs);
    ASSERT_EQ(link.OpenCode(), 0) << link.ErrorText(link.OpenCode());
    // A good exchange first, so that there is an earlier reply to come back stale.
    ASSERT_EQ(link.Request(Kv430, 102, 0, {20, 20}).Data[2], 0x55);

    std::string error;
    const auto rule = ParseFaultRule(fault.Rule, error);
    ASSERT_TRUE(rule) << error;
    // The rule is added only after the good exchange, which would otherwise use up a count=1 and
    // leave the exchange under test without a fault.
    bus.Faults().Add(*rule);
    const auto started = Clock::now();
    const auto reply = link.Request(Kv430, 102, 0, {21, 21});
    EXPECT_LT(Clock::now() - started, NoHang);
    EXPECT_EQ(reply.Error, expected) << link.ErrorText(reply.Error);
    if (expected == 0) {
        EXPECT_EQ(reply.Data[2], 0x66) << "the reply to this request, not an earlier one";
        // Asks for the other cell again. A leftover reply to the previous request would carry 0x66
        // here.
        const auto next = link.Request(Kv430, 102, 0, {20, 20});
        EXPECT_EQ(next.Error, 0);
        EXPECT_EQ(next.Data[2], 0x55) << "a duplicate of the last reply is not taken for the next";
    } else {
        EXPECT_EQ(link.ErrorText(reply.Error), link.ErrorText(expected));
        EXPECT_EQ(reply.Data, (std::array<std::uint8_t, 4>{}));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWire, EndToEndFaults, testing::ValuesIn(FaultsOnEveryWire()),
                         [](const testing::TestParamInfo<FaultOnWire> &param) {
                             // Test names may hold only letters, digits and underscores, so
                             // "no-reply:count=1" becomes "no_reply_count_1".
                             std::string name = testing::PrintToString(param.param);
                             for (char &c : name) {
                                 // The cast matters: passing a negative char to isalnum is
                                 // undefined.
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });

TEST(EndToEndWireTime, ExchangesSucceedWithTheWireTimeOfTheSpeedTheDriverSet)
{
    SimulatedBus bus;
    // Only the address is taken from the constant; the module itself is a KV-230.
    bus.Add(std::make_unique<SimulatedModule>(ModuleModel::KV230, Kv430));
    for (Wire wire : {Wire::Vexlink2Pty, Wire::ModbusPty}) {
        // The link lives for one pass of the loop, so the first wire is closed before the second
        // is opened on the same bus.
        SimulatedLink link(wire, bus, SerialServer::Options{true});
        ASSERT_EQ(link.OpenCode(), 0) << link.ErrorText(link.OpenCode());
        // The speed changes on an open link. At 1200 Bd a ten-bit character takes about 8.3 ms and
        // at 115200 Bd under 0.1 ms, so the slowest speed is the hardest test of the reply
        // timeout.
        for (std::int32_t baud : {1200, 115200, 691200}) {
            ASSERT_EQ(link.SetSpeed(baud), 0);
            const auto reply = link.Request(Kv430, 200, 0);
            EXPECT_EQ(reply.Error, 0) << wire << " at " << baud << " Bd: " << link.ErrorText(reply.Error);
        }
    }
}

} // namespace
} // namespace kvsim::test
