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
#include <fstream>

namespace {

using Bytes = PtyPeer::Bytes;

const KvMessage ReadRange{1, 102, 0, 0, {5, 5, 0, 0}};

KvMessage ReplyTo(const KvMessage &request, std::uint8_t d3)
{
    KvMessage reply = request;
    reply.Data[2] = d3;
    return reply;
}

template <typename SerialLink> class SerialLinkTest : public ::testing::Test {
protected:
    // Short: several tests wait for it to run out.
    static constexpr int TimeoutMs = 100;

    std::unique_ptr<Link> Open()
    {
        std::unique_ptr<SerialPort> port;
        EXPECT_EQ(SerialPort::Open(peer.DevicePath(), port), DriverCode::Ok);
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
    peer.Start(Vexlink2Responder([](const KvMessage &request) {
        const auto echo = Vexlink2::EncodeRequest(request); // the line's echo
        const std::array<std::uint8_t, 5> noise{0x00, 0x5A, 0xFF, 0xA5, 0x13};
        const auto reply = Vexlink2::EncodeReply(ReplyTo(request, 3));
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
    peer.Start(Vexlink2Responder([&requests](const KvMessage &request) {
        return BytesOf(Vexlink2::EncodeReply(ReplyTo(request, static_cast<std::uint8_t>(++requests))));
    }));
    KvMessage reply;
    ASSERT_EQ(Exchange(ReadRange, reply), DriverCode::Ok);
    EXPECT_EQ(reply.Data[2], 1);
    peer.InjectFromModule(BytesOf(Vexlink2::EncodeReply(ReplyTo(ReadRange, 99))));
    ASSERT_EQ(Exchange(ReadRange, reply), DriverCode::Ok);
    EXPECT_EQ(reply.Data[2], 2);
}

TEST_F(Vexlink2Link, ReportsWhatWentWrongWhenNoGoodReplyCame)
{
    struct Case {
        const char *Name;
        std::function<Bytes(const KvMessage &)> Answer;
        std::int32_t Expected;
    };
    const Case cases[] = {
        {"silent", [](const KvMessage &) { return Bytes{}; }, DriverCode::Timeout},
        {"damaged",
         [](const KvMessage &request) {
             Bytes frame = BytesOf(Vexlink2::EncodeReply(request));
             frame[5] ^= 0x01;
             return frame;
         },
         DriverCode::ChecksumError},
        {"other address",
         [](const KvMessage &request) {
             KvMessage other = request;
             other.Address = 2;
             return BytesOf(Vexlink2::EncodeReply(other));
         },
         DriverCode::ReplyMismatch},
        {"unknown command",
         [](const KvMessage &request) {
             return BytesOf(Vexlink2::EncodeRefusal(request, Vexlink2::RefusalReason::UnknownCommand));
         },
         DriverCode::UnknownCommand},
        {"parameter refused",
         [](const KvMessage &request) {
             return BytesOf(Vexlink2::EncodeRefusal(request, Vexlink2::RefusalReason::InvalidParameter));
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
    EXPECT_EQ(port->Configure({691200, Parity::None, false}), DriverCode::UnsupportedSpeed);
    EXPECT_EQ(port->Configure({115200, Parity::Odd, false}), DriverCode::Ok);
    EXPECT_TRUE(IsSupportedSpeed(600));
    EXPECT_FALSE(IsSupportedSpeed(0));
}

TEST(SerialTiming, SilentIntervalAndLineTime)
{
    EXPECT_EQ(SilentInterval({9600, Parity::None, true}).count(), 4011); // 3.5 x 11 bits
    EXPECT_EQ(SilentInterval({600, Parity::Even, false}).count(), 64167);
    EXPECT_EQ(SilentInterval({38400, Parity::None, true}).count(), 1750);
    EXPECT_EQ(TransmissionTime(11, {600, Parity::None, false}).count(), 184); // 110 bits, rounded up
}

} // namespace
