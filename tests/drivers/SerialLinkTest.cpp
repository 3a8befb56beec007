#include "drivers/protocol/ModbusRtuFrame.h"
#include "drivers/protocol/Vexlink2Frame.h"
#include "drivers/transport/DriverCode.h"
#include "drivers/transport/ModbusSerialLink.h"
#include "drivers/transport/SerialPort.h"
#include "drivers/transport/Vexlink2SerialLink.h"

#include "PtyPeer.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Bytes = PtyPeer::Bytes;

const KvMessage ReadRange{1, 102, 0, 0, {5, 5, 0, 0}};
const KvMessage ReadByte6{1, 102, 0, 0, {6, 6, 0, 0}};
const KvMessage WriteByte5{1, 103, 0, 0, {5, 5, 7, 7}};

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
// (if there is one) answers to each Modbus request.
PtyPeer::Responder EchoingModbusLine(std::function<Bytes(const KvMessage &request)> module)
{
    auto receiver = std::make_shared<ModbusRtu::Receiver>();
    return [receiver, module](std::span<const std::uint8_t> received) {
        Bytes answer(received.begin(), received.end());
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

// A configuration read echoes its memory address in D1 and D2; that tells the late reply to a read
// of byte 5 from the reply to a read of byte 6.
TEST_F(ModbusLink, AReplyInsideTheNextExchangeIsKnownByItsMemoryAddress)
{
    auto late = std::make_shared<OneReplyLate>();
    peer.Start(ModbusResponder([late](const KvMessage &request) {
        return late->Answer(request,
                            [](const KvMessage &answer) { return ModbusRtu::EncodeMessage(answer); });
    }));
    KvMessage reply;
    EXPECT_EQ(Exchange(ReadRange, reply), DriverCode::Timeout);
    ASSERT_EQ(Exchange(ReadByte6, reply), DriverCode::Ok);
    EXPECT_EQ(reply, ReplyTo(ReadByte6, 2));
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
        {"echo, module answers a read", EchoingModbusLine(answerRead), ReadRange, DriverCode::Ok,
         ReplyTo(ReadRange, 4)},
        {"echo, module repeats a write", EchoingModbusLine(repeatWrite), WriteByte5, DriverCode::Ok,
         WriteByte5},
        {"echo, no module, read", EchoingModbusLine(nullptr), ReadRange, DriverCode::Timeout, {}},
        {"echo, no module, write", EchoingModbusLine(nullptr), WriteByte5, DriverCode::Timeout, {}},
        {"no echo, module repeats a write", ModbusResponder(repeatWrite), WriteByte5, DriverCode::Ok,
         WriteByte5},
    };
    for (const auto &c : cases) {
        PtyPeer line;
        line.Start(c.Line);
        const auto caseLink = Open(line);
        ASSERT_TRUE(caseLink);
        // The first exchange of a link learns whether the line echoes; the second relies on it.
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
