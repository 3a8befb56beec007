#include "abi/DriverCode.h"
#include "drivers/protocol/ModbusRtuFrame.h"
#include "drivers/protocol/Vexlink2Frame.h"
#include "drivers/transport/ModbusSerialLink.h"
#include "drivers/transport/SerialPort.h"
#include "drivers/transport/Vexlink2SerialLink.h"

#include "PtyPeer.h"
#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Bytes = PtyPeer::Bytes;

const KvMessage ReadRange{1, 102, 0, 0, {5, 5, 0, 0}};
const KvMessage ReadByte6{1, 102, 0, 0, {6, 6, 0, 0}};
const KvMessage WriteByte5{1, 103, 0, 0, {5, 5, 7, 7}};
// Every link starts with it, as the tool's does.
const KvMessage Identify{1, 200, 0, 0, {0, 0, 0, 0}};
const std::array<std::uint8_t, 4> NameStart{'K', 'V', '-', '4'};

// A module that names itself to the identification and answers the rest as given.
std::function<PtyPeer::Bytes(const KvMessage &)>
Named(std::function<PtyPeer::Bytes(const KvMessage &)> module)
{
    return [module](const KvMessage &request) {
        if (request.Command != Identify.Command)
            return module(request);
        return ModbusRtu::EncodeMessage({request.Address, request.Command, request.Parameter, 0, NameStart});
    };
}

KvMessage ReplyTo(const KvMessage &request, std::uint8_t d3)
{
    KvMessage reply = request;
    reply.Data[2] = d3;
    return reply;
}

// Counts the requests in D3 of the replies, and sends the first reply only inside the second
// exchange, just before the second reply: late, as from a slow module.
class OneReplyLate {
public:
    Bytes Answer(const KvMessage &request, const std::function<Bytes(const KvMessage &reply)> &encode)
    {
        const Bytes own = encode(ReplyTo(request, ++count_));
        if (count_ == 1) {
            held_ = own;
            return {};
        }
        Bytes answer = std::exchange(held_, {});
        answer.insert(answer.end(), own.begin(), own.end());
        return answer;
    }

private:
    std::uint8_t count_ = 0;
    Bytes held_;
};

// A two-wire RS-485 adapter: every byte the driver sends comes back first, then what the module
// (if there is one) answers to each Modbus request; the faults spoil what it shows.
struct EchoFaults {
    bool EchoesProbe = true;
    int DamagedProbeEchoes = 0;  // the first probe echoes come back with a byte changed
    bool NoiseFirst = false;     // noise ahead of everything the line returns
    bool LosesFirstByte = false; // every echo without its first byte
};

PtyPeer::Responder FaultyEchoingLine(EchoFaults faults, std::function<Bytes(const KvMessage &request)> module)
{
    static constexpr std::array<std::uint8_t, 4> Probe{0x00, 0x00, 0xE1, 0x1E};
    static constexpr std::array<std::uint8_t, 5> Noise{0xFF, 0x45, 0x00, 0xAA, 0x7E};
    auto receiver = std::make_shared<ModbusRtu::Receiver>();
    auto state = std::make_shared<EchoFaults>(faults);
    return [receiver, state, module](std::span<const std::uint8_t> received) {
        Bytes answer;
        if (state->NoiseFirst)
            answer.assign(Noise.begin(), Noise.end());
        const auto echo = [&](std::span<const std::uint8_t> sent) {
            answer.insert(answer.end(), sent.begin() + (state->LosesFirstByte && !sent.empty() ? 1 : 0),
                          sent.end());
        };
        if (received.size() >= Probe.size() && std::equal(Probe.begin(), Probe.end(), received.begin())) {
            Bytes probe(Probe.begin(), Probe.end());
            if (state->DamagedProbeEchoes > 0) {
                --state->DamagedProbeEchoes;
                probe[1] ^= 0x40;
            }
            if (state->EchoesProbe)
                echo(probe);
            received = received.subspan(Probe.size());
        }
        echo(received);
        for (const auto &frame : receiver->Feed(received)) {
            const auto message = ModbusRtu::MessageOf(frame);
            if (!message || !module)
                continue;
            const Bytes reply = module(*message);
            answer.insert(answer.end(), reply.begin(), reply.end());
        }
        return answer;
    };
}

PtyPeer::Responder EchoingModbusLine(std::function<Bytes(const KvMessage &request)> module)
{
    return FaultyEchoingLine({}, std::move(module));
}

template <typename SerialLink> class SerialLinkTest : public ::testing::Test {
protected:
    // Short: several tests wait for it to run out.
    static constexpr int TimeoutMs = 100;

    std::unique_ptr<Link> Open() { return Open(peer); }

    static std::unique_ptr<Link> Open(PtyPeer &on)
    {
        std::unique_ptr<SerialPort> port;
        EXPECT_EQ(SerialPort::Open(on.DevicePath(), port), DriverCode::Ok);
        if (!port)
            return nullptr;
        auto opened = std::make_unique<SerialLink>(std::move(port));
        EXPECT_EQ(opened->Configure({19200, TimeoutMs, 1, 0}), DriverCode::Ok);
        return opened;
    }

    std::int32_t Exchange(const KvMessage &request, KvMessage &reply)
    {
        if (!link)
            link = Open();
        return link ? link->Exchange(request, reply) : -1;
    }

    PtyPeer peer;
    std::unique_ptr<Link> link;
};

using Vexlink2Link = SerialLinkTest<Vexlink2SerialLink>;
using ModbusLink = SerialLinkTest<ModbusSerialLink>;

TEST_F(Vexlink2Link, FindsTheReplyBehindNoiseAndAnEchoedRequest)
{
    peer.Start(Vexlink2Responder([](const Vexlink2::DecodedFrame &request) {
        const auto echo = Vexlink2::EncodeRequest(request.Message, request.Sequence); // the line's echo
        const std::array<std::uint8_t, 5> noise{0x00, 0x5A, 0xFF, 0xA5, 0x13};
        const auto reply = Vexlink2::EncodeReply(ReplyTo(request.Message, 3), request.Sequence);
        // Sized once and filled in place; growing a vector by insert draws a false GCC 12 warning.
        Bytes answer(echo.size() + noise.size() + reply.size());
        auto next = std::copy(echo.begin(), echo.end(), answer.begin());
        next = std::copy(noise.begin(), noise.end(), next);
        std::copy(reply.begin(), reply.end(), next);
        return answer;
    }));
    KvMessage reply;
    ASSERT_EQ(Exchange(ReadRange, reply), DriverCode::Ok);
    EXPECT_EQ(reply, ReplyTo(ReadRange, 3));
}

TEST_F(Vexlink2Link, ALateReplyDoesNotAnswerTheNextRequest)
{
    std::atomic<int> requests = 0;
    std::atomic<std::uint8_t> lastSequence = 0;
    peer.Start(Vexlink2Responder([&requests, &lastSequence](const Vexlink2::DecodedFrame &request) {
        lastSequence = request.Sequence;
        return BytesOf(Vexlink2::EncodeReply(ReplyTo(request.Message, static_cast<std::uint8_t>(++requests)),
                                             request.Sequence));
    }));
    KvMessage reply;
    ASSERT_EQ(Exchange(ReadRange, reply), DriverCode::Ok);
    EXPECT_EQ(reply.Data[2], 1);
    // The same reply again, as a module that answered twice would send it, waiting before the next request.
    peer.InjectFromModule(BytesOf(Vexlink2::EncodeReply(ReplyTo(ReadRange, 99), lastSequence)));
    ASSERT_EQ(Exchange(ReadRange, reply), DriverCode::Ok);
    EXPECT_EQ(reply.Data[2], 2);
}

// The reply to a request that timed out arrives inside the next exchange, before that one's own
// reply; the next request reads another byte, or the same byte again (a repeated attempt).
TEST_F(Vexlink2Link, AReplyInsideTheNextExchangeIsKnownByItsSequenceNumber)
{
    for (const KvMessage &next : {ReadByte6, ReadRange}) {
        PtyPeer slowModule;
        auto late = std::make_shared<OneReplyLate>();
        slowModule.Start(Vexlink2Responder([late](const Vexlink2::DecodedFrame &request) {
            return late->Answer(request.Message, [&request](const KvMessage &answer) {
                return BytesOf(Vexlink2::EncodeReply(answer, request.Sequence));
            });
        }));
        const auto slowLink = Open(slowModule);
        ASSERT_TRUE(slowLink);
        KvMessage reply;
        EXPECT_EQ(slowLink->Exchange(ReadRange, reply), DriverCode::Timeout);
        ASSERT_EQ(slowLink->Exchange(next, reply), DriverCode::Ok);
        EXPECT_EQ(reply, ReplyTo(next, 2)) << "byte " << int(next.Data[0]);
    }
}

TEST_F(Vexlink2Link, ReportsWhatWentWrongWhenNoGoodReplyCame)
{
    struct Case {
        const char *Name;
        std::function<Bytes(const Vexlink2::DecodedFrame &)> Answer;
        std::int32_t Expected;
    };
    const Case cases[] = {
        {"silent", [](const Vexlink2::DecodedFrame &) { return Bytes{}; }, DriverCode::Timeout},
        {"damaged",
         [](const Vexlink2::DecodedFrame &request) {
             Bytes frame = BytesOf(Vexlink2::EncodeReply(request.Message, request.Sequence));
             frame[5] ^= 0x01;
             return frame;
         },
         DriverCode::ChecksumError},
        {"other address",
         [](const Vexlink2::DecodedFrame &request) {
             KvMessage other = request.Message;
             other.Address = 2;
             return BytesOf(Vexlink2::EncodeReply(other, request.Sequence));
         },
         DriverCode::ReplyMismatch},
        {"earlier sequence number",
         [](const Vexlink2::DecodedFrame &request) {
             return BytesOf(
                 Vexlink2::EncodeReply(request.Message, static_cast<std::uint8_t>(request.Sequence - 1)));
         },
         DriverCode::Timeout},
        {"unknown command",
         [](const Vexlink2::DecodedFrame &request) {
             return BytesOf(Vexlink2::EncodeRefusal(request.Message, Vexlink2::RefusalReason::UnknownCommand,
                                                    request.Sequence));
         },
         DriverCode::UnknownCommand},
        {"parameter refused",
         [](const Vexlink2::DecodedFrame &request) {
             return BytesOf(Vexlink2::EncodeRefusal(
                 request.Message, Vexlink2::RefusalReason::InvalidParameter, request.Sequence));
         },
         DriverCode::ParameterRefused},
    };
    for (const auto &c : cases) {
        PtyPeer casePeer;
        casePeer.Start(Vexlink2Responder(c.Answer));
        std::unique_ptr<SerialPort> port;
        ASSERT_EQ(SerialPort::Open(casePeer.DevicePath(), port), DriverCode::Ok);
        Vexlink2SerialLink caseLink(std::move(port));
        ASSERT_EQ(caseLink.Configure({9600, TimeoutMs, 1, 0}), DriverCode::Ok);
        KvMessage reply;
        EXPECT_EQ(caseLink.Exchange(ReadRange, reply), c.Expected) << c.Name;
    }
}

TEST_F(Vexlink2Link, AHangUpIsADeviceGone)
{
    link = Open();
    ASSERT_TRUE(link);
    peer.CloseMaster();
    KvMessage reply;
    EXPECT_EQ(link->Exchange(ReadRange, reply), DriverCode::DeviceGone);
    EXPECT_EQ(link->Exchange(ReadRange, reply), DriverCode::DeviceGone);
}

TEST_F(ModbusLink, ExchangesFunction69Frames)
{
    peer.Start(ModbusResponder(
        [](const KvMessage &request) { return ModbusRtu::EncodeMessage(ReplyTo(request, 4)); }));
    KvMessage reply;
    ASSERT_EQ(Exchange(ReadRange, reply), DriverCode::Ok);
    EXPECT_EQ(reply, ReplyTo(ReadRange, 4));
}

TEST_F(ModbusLink, TurnsExceptionsIntoDriverCodes)
{
    std::atomic<std::uint8_t> exception = 0;
    peer.Start(ModbusResponder([&exception](const KvMessage &request) {
        return ModbusRtu::EncodeException(request.Address, exception);
    }));
    const std::pair<std::uint8_t, std::int32_t> cases[] = {
        {ModbusRtu::IllegalFunction, DriverCode::UnknownCommand},
        {ModbusRtu::IllegalDataAddress, DriverCode::ParameterRefused},
        {ModbusRtu::IllegalDataValue, DriverCode::ParameterRefused},
        {ModbusRtu::DeviceFailure, DriverCode::ModuleFailure},
        {ModbusRtu::DeviceBusy, DriverCode::ModuleBusy},
        {11, DriverCode::ModuleFailure},
    };
    for (auto [code, expected] : cases) {
        exception = code;
        KvMessage reply;
        EXPECT_EQ(Exchange(ReadRange, reply), expected) << "exception " << int(code);
    }
}

TEST_F(ModbusLink, IgnoresAnotherSlaveAndADifferentCommand)
{
    std::atomic<int> requests = 0;
    peer.Start(ModbusResponder([&requests](const KvMessage &request) {
        if (++requests > 1)
            return Bytes{};
        KvMessage otherSlave = ReplyTo(request, 7);
        otherSlave.Address = 9;
        KvMessage otherCommand = ReplyTo(request, 7);
        otherCommand.Command = 103;
        Bytes answer = ModbusRtu::EncodeMessage(otherSlave);
        const auto second = ModbusRtu::EncodeMessage(otherCommand);
        const auto good = ModbusRtu::EncodeMessage(ReplyTo(request, 8));
        answer.insert(answer.end(), second.begin(), second.end());
        answer.insert(answer.end(), good.begin(), good.end());
        return answer;
    }));
    KvMessage reply;
    ASSERT_EQ(Exchange(ReadRange, reply), DriverCode::Ok);
    EXPECT_EQ(reply.Data[2], 8);
    EXPECT_EQ(Exchange(ReadRange, reply), DriverCode::Timeout);
}

// How a module fills the reply to a configuration read or write around the byte read: nothing
// obliges it to repeat the memory address, in either or both.
enum class Around { Zeros, Address, Garbage, AddressInReads };

// A module with a configuration memory (commands 102 and 103), answering on the peer's thread.
class MemoryModule {
public:
    explicit MemoryModule(Around around) : around_(around) {}

    // Carries out the request; the reply message.
    KvMessage Reply(const KvMessage &request)
    {
        if (request.Command == Identify.Command)
            return {request.Address, request.Command, request.Parameter, 0, NameStart};
        const std::lock_guard lock(mutex_);
        std::uint8_t &cell = memory_[{request.Parameter, request.Data[0]}];
        if (request.Command == 103)
            cell = request.Data[2];
        const std::uint8_t d3 = request.Command == 102 ? cell : request.Data[2];
        const bool read = request.Command == 102;
        switch (around_) {
        case Around::Zeros:
            return {request.Address,
                    request.Command,
                    request.Parameter,
                    0,
                    {0, 0, read ? d3 : std::uint8_t{0}, 0}};
        case Around::AddressInReads:
            if (!read)
                return {request.Address, request.Command, request.Parameter, 0, {0, 0, 0, 0}};
            return {request.Address,
                    request.Command,
                    request.Parameter,
                    0,
                    {request.Data[0], request.Data[0], d3, 0}};
        case Around::Address:
            return {request.Address,
                    request.Command,
                    request.Parameter,
                    0,
                    {request.Data[0], request.Data[0], d3, read ? std::uint8_t{0} : d3}};
        case Around::Garbage:
            garbage_ = static_cast<std::uint8_t>(garbage_ * 5 + 3);
            return {request.Address,
                    request.Command,
                    request.Parameter,
                    static_cast<std::uint8_t>(garbage_ ^ 0x5A),
                    {garbage_, static_cast<std::uint8_t>(garbage_ + 1), d3,
                     static_cast<std::uint8_t>(~garbage_)}};
        }
        return {};
    }

    Bytes Answer(const KvMessage &request) { return ModbusRtu::EncodeMessage(Reply(request)); }

    std::uint8_t Cell(std::uint8_t block, std::uint8_t address)
    {
        const std::lock_guard lock(mutex_);
        return memory_[{block, address}];
    }

private:
    std::mutex mutex_;
    Around around_;
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::uint8_t> memory_;
    std::uint8_t garbage_ = 0x3C;
};

KvMessage WriteMemory(std::uint8_t block, std::uint8_t address, std::uint8_t value)
{
    return {1, 103, block, 0, {address, address, value, value}};
}

KvMessage ReadMemory(std::uint8_t block, std::uint8_t address)
{
    return {1, 102, block, 0, {address, address, 0, 0}};
}

// Whatever a module puts around the byte, every byte of the three configuration dialogs and a
// calibration record is written and verified by its read-back, on a plain and an echoing line.
TEST_F(ModbusLink, ConfiguresWhateverAModuleAnswersAroundTheByte)
{
    std::vector<std::pair<std::uint8_t, std::uint8_t>> cells{{0, 63}, {0, 62}}; // block, address
    for (std::uint8_t address = 0; address < 8; ++address)
        cells.emplace_back(0, address);
    for (std::uint8_t address = 32; address < 44; ++address)
        cells.emplace_back(0, address);
    for (std::uint8_t address = 64; address < 71; ++address) // input 5, range 0
        cells.emplace_back(31, address);
    for (const Around around : {Around::Zeros, Around::Address, Around::Garbage, Around::AddressInReads}) {
        for (const bool echoing : {false, true}) {
            const auto module = std::make_shared<MemoryModule>(around);
            const auto answer = [module](const KvMessage &request) { return module->Answer(request); };
            PtyPeer line;
            line.Start(echoing ? EchoingModbusLine(answer) : ModbusResponder(answer));
            const auto caseLink = Open(line);
            ASSERT_TRUE(caseLink);
            const auto name =
                "module " + std::to_string(static_cast<int>(around)) + (echoing ? ", echo" : "");
            KvMessage identity;
            ASSERT_EQ(caseLink->Exchange(Identify, identity), DriverCode::Ok) << name;
            for (const auto &[block, address] : cells) {
                // Zero among the values: the read-back of a zero can be a copy of its request.
                const auto value = static_cast<std::uint8_t>(address == 62 ? 0 : address * 7 + block);
                KvMessage reply;
                ASSERT_EQ(caseLink->Exchange(WriteMemory(block, address, value), reply), DriverCode::Ok)
                    << name << ", write " << int(block) << ":" << int(address);
                ASSERT_EQ(caseLink->Exchange(ReadMemory(block, address), reply), DriverCode::Ok)
                    << name << ", read " << int(block) << ":" << int(address);
                EXPECT_EQ(reply.Data[2], value) << name << ", " << int(block) << ":" << int(address);
                EXPECT_EQ(module->Cell(block, address), value) << name;
            }
        }
    }
}

// The reply to a write that came too late arrives inside the next write, whose own request the
// module missed. A module that answers with zeros cannot be told apart there, so the write looks
// done; its read-back shows the byte as it is. A module seen to repeat the memory address has
// the late reply turned away.
TEST_F(ModbusLink, ALateReplyToAnotherWriteNeverVerifiesAWrongByte)
{
    const KvMessage writeA = WriteMemory(0, 33, 0x11);
    const KvMessage writeB = WriteMemory(0, 34, 0x22);
    struct Case {
        Around Module;
        std::int32_t SecondWrite;
    };
    for (const Case &c :
         {Case{Around::Zeros, DriverCode::Ok}, Case{Around::Address, DriverCode::ReplyMismatch}}) {
        const auto module = std::make_shared<MemoryModule>(c.Module);
        auto held = std::make_shared<Bytes>();
        PtyPeer line;
        line.Start(ModbusResponder([module, held, writeA, writeB](const KvMessage &request) {
            if (request == writeB) // missed; the late reply goes out instead
                return std::exchange(*held, {});
            const Bytes reply = module->Answer(request);
            if (request == writeA) {
                *held = reply;
                return Bytes{};
            }
            return reply;
        }));
        const auto caseLink = Open(line);
        ASSERT_TRUE(caseLink);
        KvMessage reply;
        ASSERT_EQ(caseLink->Exchange(Identify, reply), DriverCode::Ok);
        // Two writes first: a module that repeats addresses in its write replies shows it.
        ASSERT_EQ(caseLink->Exchange(WriteMemory(0, 40, 1), reply), DriverCode::Ok);
        ASSERT_EQ(caseLink->Exchange(WriteMemory(0, 41, 2), reply), DriverCode::Ok);
        EXPECT_EQ(caseLink->Exchange(writeA, reply), DriverCode::Timeout);
        EXPECT_EQ(caseLink->Exchange(writeB, reply), c.SecondWrite) << static_cast<int>(c.Module);
        ASSERT_EQ(caseLink->Exchange(ReadMemory(0, 34), reply), DriverCode::Ok);
        EXPECT_NE(reply.Data[2], 0x22) << "the write of B counts as verified";
        EXPECT_EQ(module->Cell(0, 33), 0x11);
    }
}

// A reply that names another memory address is a late one only for a module that repeats the
// address; a module that does not is never held to it.
TEST_F(ModbusLink, TheMemoryAddressIsCheckedOnlyForAModuleThatRepeatsIt)
{
    const KvMessage readByte5 = ReadMemory(0, 5);
    const KvMessage readByte6 = ReadMemory(0, 6);
    struct Case {
        Around Module;
        std::int32_t Expected;
        std::uint8_t Answered; // the address whose byte the reply carries
    };
    for (const Case &c : {Case{Around::Address, DriverCode::Ok, 6}, Case{Around::Zeros, DriverCode::Ok, 5}}) {
        const auto module = std::make_shared<MemoryModule>(c.Module);
        for (std::uint8_t address = 0; address < 8; ++address)
            module->Reply(WriteMemory(0, address, static_cast<std::uint8_t>(0xA0 + address)));
        auto late = std::make_shared<OneReplyLate>();
        auto requests = std::make_shared<int>(0);
        PtyPeer line;
        line.Start(ModbusResponder([module, late, requests](const KvMessage &request) {
            // The third request is answered only inside the fourth.
            if (++*requests < 3)
                return module->Answer(request);
            return late->Answer(request,
                                [module, &request](const KvMessage &) { return module->Answer(request); });
        }));
        const auto caseLink = Open(line);
        ASSERT_TRUE(caseLink);
        KvMessage reply;
        ASSERT_EQ(caseLink->Exchange(ReadMemory(0, 2), reply), DriverCode::Ok);
        ASSERT_EQ(caseLink->Exchange(ReadMemory(0, 3), reply), DriverCode::Ok);
        EXPECT_EQ(caseLink->Exchange(readByte5, reply), DriverCode::Timeout);
        ASSERT_EQ(caseLink->Exchange(readByte6, reply), c.Expected);
        EXPECT_EQ(reply.Data[2], 0xA0 + c.Answered) << static_cast<int>(c.Module);
    }
}

// The habit is learnt per command: a module that repeats the address in its read replies and
// answers writes with zeros has each write taken at once, one request on the wire for each
// exchange, as the address dialog's reads and then its verified writes ask it.
TEST_F(ModbusLink, AModuleRepeatingTheAddressOnlyInReadsIsNotHeldToItInWrites)
{
    const auto module = std::make_shared<MemoryModule>(Around::AddressInReads);
    auto wire = std::make_shared<std::vector<std::uint8_t>>(); // the command of every request
    auto wireLock = std::make_shared<std::mutex>();
    PtyPeer line;
    line.Start(ModbusResponder([module, wire, wireLock](const KvMessage &request) {
        const std::lock_guard lock(*wireLock);
        wire->push_back(request.Command);
        return module->Answer(request);
    }));
    const auto caseLink = Open(line);
    ASSERT_TRUE(caseLink);
    KvMessage reply;
    ASSERT_EQ(caseLink->Exchange(Identify, reply), DriverCode::Ok);
    const KvMessage exchanges[] = {ReadMemory(0, 63),      ReadMemory(0, 62),     WriteMemory(0, 63, 12),
                                   ReadMemory(0, 63),      WriteMemory(0, 62, 5), ReadMemory(0, 62),
                                   WriteMemory(0, 63, 12), ReadMemory(0, 63)};
    for (const KvMessage &request : exchanges)
        ASSERT_EQ(caseLink->Exchange(request, reply), DriverCode::Ok)
            << int(request.Command) << " of byte " << int(request.Data[0]);
    EXPECT_EQ(module->Cell(0, 63), 12);
    EXPECT_EQ(module->Cell(0, 62), 5);
    const std::lock_guard lock(*wireLock);
    EXPECT_EQ(*wire, (std::vector<std::uint8_t>{200, 102, 102, 103, 102, 103, 102, 103, 102}));
}

// The echo of a read or a write is a copy of the request, and so is the reply to a write: only
// a copy after the echo, or on a line without one, is the module's reply.
TEST_F(ModbusLink, AnEchoingLineNeverAnswersForTheModule)
{
    const auto answerRead = [](const KvMessage &request) {
        return ModbusRtu::EncodeMessage(ReplyTo(request, 4));
    };
    const auto repeatWrite = [](const KvMessage &request) { return ModbusRtu::EncodeMessage(request); };
    struct Case {
        const char *Name;
        PtyPeer::Responder Line;
        KvMessage Request;
        std::int32_t Expected;
        KvMessage Reply;
    };
    const Case cases[] = {
        {"echo, module answers a read", EchoingModbusLine(Named(answerRead)), ReadRange, DriverCode::Ok,
         ReplyTo(ReadRange, 4)},
        {"echo, module repeats a write", EchoingModbusLine(Named(repeatWrite)), WriteByte5, DriverCode::Ok,
         WriteByte5},
        {"echo, no module, read", EchoingModbusLine(nullptr), ReadRange, DriverCode::Timeout, {}},
        {"echo, no module, write", EchoingModbusLine(nullptr), WriteByte5, DriverCode::Timeout, {}},
        {"no echo, module repeats a write", ModbusResponder(Named(repeatWrite)), WriteByte5, DriverCode::Ok,
         WriteByte5},
    };
    for (const auto &c : cases) {
        PtyPeer line;
        line.Start(c.Line);
        const auto caseLink = Open(line);
        ASSERT_TRUE(caseLink);
        // The identification learns whether the line echoes; the requests after it rely on that.
        KvMessage identity;
        EXPECT_EQ(caseLink->Exchange(Identify, identity), c.Expected) << c.Name;
        for (int exchange = 1; exchange <= 2; ++exchange) {
            KvMessage reply;
            EXPECT_EQ(caseLink->Exchange(c.Request, reply), c.Expected)
                << c.Name << ", exchange " << exchange;
            if (c.Expected == DriverCode::Ok) {
                EXPECT_EQ(reply, c.Reply) << c.Name << ", exchange " << exchange;
            }
        }
    }
}

// Echoes that the driver cannot recognise at once never make it return the request's own bytes:
// every exchange that succeeds carries the module's reply. Five exchanges per row, so that a
// misjudged line would show in those after the first.
TEST_F(ModbusLink, AFaultyEchoNeverPassesForTheReply)
{
    const KvMessage exchanges[] = {WriteMemory(0, 5, 7), ReadMemory(0, 5), WriteMemory(0, 6, 0),
                                   ReadMemory(0, 6), ReadMemory(0, 9)};
    constexpr bool Ok = true;
    constexpr bool Fails = false;
    struct Case {
        const char *Name;
        EchoFaults Faults;
        std::optional<Around> Module; // none: nothing answers
        std::array<bool, 5> Succeeds;
    };
    const EchoFaults damagedProbe{.DamagedProbeEchoes = 1};
    const EchoFaults noProbe{.EchoesProbe = false};
    const EchoFaults noise{.NoiseFirst = true};
    const EchoFaults lostByte{.LosesFirstByte = true};
    const Case cases[] = {
        {"probe echo damaged once, module answers with zeros",
         damagedProbe,
         Around::Zeros,
         {Ok, Ok, Ok, Ok, Ok}},
        {"probe echo damaged once, module repeats", damagedProbe, Around::Address, {Ok, Ok, Ok, Ok, Ok}},
        {"probe echo damaged once, no module",
         damagedProbe,
         std::nullopt,
         {Fails, Fails, Fails, Fails, Fails}},
        {"probe never echoed, module answers with zeros", noProbe, Around::Zeros, {Ok, Ok, Ok, Ok, Ok}},
        {"probe never echoed, module repeats", noProbe, Around::Address, {Ok, Ok, Ok, Ok, Ok}},
        {"probe never echoed, no module", noProbe, std::nullopt, {Fails, Fails, Fails, Fails, Fails}},
        {"noise first, module answers with zeros", noise, Around::Zeros, {Ok, Ok, Ok, Ok, Ok}},
        {"noise first, module repeats", noise, Around::Address, {Ok, Ok, Ok, Ok, Ok}},
        {"noise first, no module", noise, std::nullopt, {Fails, Fails, Fails, Fails, Fails}},
        {"first byte lost, module answers with zeros", lostByte, Around::Zeros, {Ok, Ok, Ok, Ok, Ok}},
        // Each echo unrecognisable and every reply a copy of its request but one: only that one
        // can be told from an echo.
        {"first byte lost, module repeats", lostByte, Around::Address, {Fails, Ok, Fails, Fails, Fails}},
        {"first byte lost, no module", lostByte, std::nullopt, {Fails, Fails, Fails, Fails, Fails}},
    };
    for (const auto &c : cases) {
        std::shared_ptr<MemoryModule> module;
        std::function<Bytes(const KvMessage &)> answer;
        if (c.Module) {
            module = std::make_shared<MemoryModule>(*c.Module);
            answer = [module](const KvMessage &request) { return module->Answer(request); };
        }
        // The replies the module gives, worked out on a module of its own kind.
        MemoryModule expected(c.Module.value_or(Around::Zeros));
        PtyPeer line;
        line.Start(FaultyEchoingLine(c.Faults, answer));
        const auto caseLink = Open(line);
        ASSERT_TRUE(caseLink);
        for (std::size_t i = 0; i < std::size(exchanges); ++i) {
            const KvMessage moduleReply = expected.Reply(exchanges[i]);
            KvMessage reply;
            const std::int32_t code = caseLink->Exchange(exchanges[i], reply);
            EXPECT_EQ(code == DriverCode::Ok, c.Succeeds[i])
                << c.Name << ", exchange " << i + 1 << ": code " << code;
            if (code == DriverCode::Ok) {
                EXPECT_EQ(reply, moduleReply) << c.Name << ", exchange " << i + 1;
            }
        }
    }
}

TEST(SerialPort, IsHeldExclusively)
{
    PtyPeer peer;
    std::unique_ptr<SerialPort> first;
    std::unique_ptr<SerialPort> second;
    ASSERT_EQ(SerialPort::Open(peer.DevicePath(), first), DriverCode::Ok);
    EXPECT_EQ(SerialPort::Open(peer.DevicePath(), second), DriverCode::DeviceBusy);
    EXPECT_FALSE(second);
    first.reset();
    EXPECT_EQ(SerialPort::Open(peer.DevicePath(), second), DriverCode::Ok);
}

TEST(SerialPort, RejectsMissingDevicesFilesAndUnknownSpeeds)
{
    TemporaryFolder folder;
    std::ofstream(folder.Path() / "file") << "not a terminal";
    std::unique_ptr<SerialPort> port;
    EXPECT_EQ(SerialPort::Open((folder.Path() / "absent").string(), port), DriverCode::DeviceNotFound);
    EXPECT_EQ(SerialPort::Open("", port), DriverCode::DeviceNotFound);
    EXPECT_EQ(SerialPort::Open((folder.Path() / "file").string(), port), DriverCode::NotSerialPort);
    EXPECT_FALSE(port);

    PtyPeer peer;
    ASSERT_EQ(SerialPort::Open(peer.DevicePath(), port), DriverCode::Ok);
    EXPECT_EQ(port->Configure({691200, Parity::None, false}), DriverCode::Ok);
    EXPECT_EQ(peer.LineSpeed(), 691200u);
    EXPECT_EQ(port->Configure({12345, Parity::None, false}), DriverCode::UnsupportedSpeed);
    EXPECT_EQ(peer.LineSpeed(), 691200u);
    EXPECT_EQ(port->Configure({115200, Parity::Odd, false}), DriverCode::Ok);
    EXPECT_EQ(peer.LineSpeed(), 115200u);
    EXPECT_TRUE(IsSupportedSpeed(600));
    EXPECT_FALSE(IsSupportedSpeed(0));
}

// A wait longer than the line's read timer spans several blocking reads; it must end neither
// with the first of them nor later than the device going away.
TEST(SerialPort, AWaitEndsAtItsDeadlineOrWhenTheLineHangsUp)
{
    using namespace std::chrono;
    PtyPeer peer;
    std::unique_ptr<SerialPort> port;
    ASSERT_EQ(SerialPort::Open(peer.DevicePath(), port), DriverCode::Ok);
    std::vector<std::uint8_t> bytes;

    const auto quietDeadline = milliseconds(ReadTimer * 5 / 2);
    auto start = steady_clock::now();
    EXPECT_EQ(port->Read(bytes, Deadline(quietDeadline)), DriverCode::Timeout);
    EXPECT_GE(steady_clock::now() - start, quietDeadline);
    EXPECT_TRUE(bytes.empty());

    peer.InjectFromModule({0x5A, 0x01});
    EXPECT_EQ(port->Read(bytes, Deadline(seconds(5))), DriverCode::Ok);
    EXPECT_EQ(bytes, (Bytes{0x5A, 0x01}));

    std::thread hangUp([&] {
        std::this_thread::sleep_for(ReadTimer / 2);
        peer.CloseMaster();
    });
    start = steady_clock::now();
    EXPECT_EQ(port->Read(bytes, Deadline(seconds(5))), DriverCode::DeviceGone);
    EXPECT_LT(steady_clock::now() - start, seconds(4));
    hangUp.join();
}

TEST(SerialTiming, SilentIntervalAndLineTime)
{
    EXPECT_EQ(SilentInterval({9600, Parity::None, true}).count(), 4011); // 3.5 x 11 bits
    EXPECT_EQ(SilentInterval({600, Parity::Even, false}).count(), 64167);
    EXPECT_EQ(SilentInterval({38400, Parity::None, true}).count(), 1750);
    EXPECT_EQ(TransmissionTime(11, {600, Parity::None, false}).count(), 184); // 110 bits, rounded up
}

} // namespace
