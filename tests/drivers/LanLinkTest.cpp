/*
 * Runs a LanLink against a UdpPeer on loopback that replies with scripted datagrams, and checks
 * which of them Exchange accepts and which driver code it returns. The peer is started first
 * because the link is opened on its port. Its answer function receives the decoded request, so
 * each script can build replies with the right sequence number or a deliberately wrong one. The
 * last test covers the argument checks of UdpEndpoint::Open, which OpenLink relies on.
 */
#include "drivers/transport/LanLink.h"
#include "abi/DriverCode.h"
#include "drivers/protocol/LanDatagram.h"
#include "drivers/transport/UdpEndpoint.h"

#include "UdpPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const KvMessage Identify{1, 200, 0, 0, {0, 0, 0, 0}};

// Only D1 changes, so the copy still agrees with its request in address, command and parameter.
// The value serves as a marker that shows which of several answers was accepted.
KvMessage WithData(const KvMessage &request, std::uint8_t d1)
{
    KvMessage reply = request;
    reply.Data[0] = d1;
    return reply;
}

// A colon marks the address as IPv6. When the endpoint can't be opened the result is null, so
// callers assert on it before use. The starting value 0xFFFE makes the first request go out as
// 0xFFFF.
std::unique_ptr<LanLink> OpenLink(const std::string &loopback, std::uint16_t port, int timeoutMs)
{
    std::unique_ptr<UdpEndpoint> endpoint;
    const int version = loopback.find(':') != std::string::npos ? 6 : 4;
    EXPECT_EQ(UdpEndpoint::Open(loopback, port, version, endpoint), DriverCode::Ok);
    return endpoint ? std::make_unique<LanLink>(std::move(endpoint), timeoutMs, 0xFFFE) : nullptr;
}

class LanLinkTest : public ::testing::TestWithParam<std::string> {};

TEST_P(LanLinkTest, OnlyTheConverterAnsweringTheCurrentSequenceCounts)
{
    UdpPeer converter(GetParam());
    if (!converter.Valid())
        GTEST_SKIP() << GetParam() << " is not available";
    converter.Start([](const LanDatagram::Decoded &request) {
        const auto sequence = request.Sequence;
        // The right answer comes last, so the link has to pass over four wrong ones and keep
        // waiting. A marker of 0xBB, 0xCC or 0xDD in the result would tell which wrong one got
        // through. In the second round the sequence is 0, and the cast turns 0 - 1 into 0xFFFF,
        // the number of the previous request.
        return std::vector<UdpPeer::Answer>{
            {LanDatagram::EncodeReply(sequence, WithData(request.Message, 0xBB)), true}, // another port
            {LanDatagram::EncodeReply(static_cast<std::uint16_t>(sequence - 1),
                                      WithData(request.Message, 0xCC))},
            {LanDatagram::EncodeRequest(sequence, WithData(request.Message, 0xDD))},
            {{0x01, 0x02, 0x03}},
            {LanDatagram::EncodeReply(sequence, WithData(request.Message, 0xAA))},
        };
    });
    auto link = OpenLink(GetParam(), converter.Port(), 2000);
    ASSERT_TRUE(link);
    // The sequence wraps from 0xFFFF to 0 on the second request.
    for (int round = 0; round < 2; ++round) {
        KvMessage reply;
        ASSERT_EQ(link->Exchange(Identify, reply), DriverCode::Ok);
        EXPECT_EQ(reply, WithData(Identify, 0xAA));
    }
}

INSTANTIATE_TEST_SUITE_P(Loopback, LanLinkTest, ::testing::Values("127.0.0.1", "::1"));

// Nothing drains the socket before a request: a reply that came after its exchange gave up waits
// in the queue and must be told from the next one by its sequence number alone.
TEST(LanLink, AReplyQueuedAfterItsExchangeGaveUpIsNotTakenForTheNext)
{
    UdpPeer converter("127.0.0.1");
    ASSERT_TRUE(converter.Valid());
    // Atomic because the answer function has to run while the test's own thread is blocked in
    // Exchange.
    std::atomic<int> requests = 0;
    converter.Start([&requests](const LanDatagram::Decoded &request) {
        const bool first = requests++ == 0;
        if (first)
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return std::vector<UdpPeer::Answer>{
            {LanDatagram::EncodeReply(request.Sequence, WithData(request.Message, first ? 0x11 : 0x22))}};
    });
    // The 50 ms timeout ends the first exchange well before the peer replies at about 150 ms. That
    // reply carries marker 0x11 and sequence 0xFFFF, while the second request has sequence 0 and
    // expects 0x22.
    auto link = OpenLink("127.0.0.1", converter.Port(), 50);
    ASSERT_TRUE(link);
    KvMessage reply;
    ASSERT_EQ(link->Exchange(Identify, reply), DriverCode::Timeout);
    // The late reply has long arrived when the next request goes out.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(link->Exchange(Identify, reply), DriverCode::Ok);
    EXPECT_EQ(reply, WithData(Identify, 0x22));
}

// A reply with an old sequence or from another port counts as no reply, so the result is Timeout.
// The other three cases carry the current sequence from the right port, and each is reported with
// a code of its own.
TEST(LanLink, ReportsTimeoutChecksumMismatchAndRefusal)
{
    struct Case {
        const char *Name;
        UdpPeer::AnswerFunction Answer;
        std::int32_t Expected;
    };
    const Case cases[] = {
        {"stale only",
         [](const LanDatagram::Decoded &request) {
             return std::vector<UdpPeer::Answer>{{LanDatagram::EncodeReply(
                 static_cast<std::uint16_t>(request.Sequence - 1), request.Message)}};
         },
         DriverCode::Timeout},
        {"stranger only",
         [](const LanDatagram::Decoded &request) {
             return std::vector<UdpPeer::Answer>{
                 {LanDatagram::EncodeReply(request.Sequence, request.Message), true}};
         },
         DriverCode::Timeout},
        {"damaged",
         [](const LanDatagram::Decoded &request) {
             auto datagram = LanDatagram::EncodeReply(request.Sequence, request.Message);
             // Byte 6 is the status byte, after two sequence bytes, the start byte, address,
             // command and parameter. The sequence stays intact and only the checksum stops
             // matching.
             datagram[6] ^= 0x20;
             return std::vector<UdpPeer::Answer>{{datagram}};
         },
         DriverCode::ChecksumError},
        {"other module",
         [](const LanDatagram::Decoded &request) {
             KvMessage other = request.Message;
             // Checksum and sequence are both right here, so only comparing the message with the
             // request reveals the wrong module.
             other.Address = 77;
             return std::vector<UdpPeer::Answer>{{LanDatagram::EncodeReply(request.Sequence, other)}};
         },
         DriverCode::ReplyMismatch},
        {"refused",
         [](const LanDatagram::Decoded &request) {
             return std::vector<UdpPeer::Answer>{{LanDatagram::EncodeRefusal(
                 request.Sequence, request.Message, Vexlink2::RefusalReason::Failure)}};
         },
         DriverCode::ModuleFailure},
    };
    for (const auto &c : cases) {
        // A new peer and link for each case keep late datagrams of one case out of the next.
        UdpPeer converter("127.0.0.1");
        ASSERT_TRUE(converter.Valid());
        converter.Start(c.Answer);
        // Most cases wait out the timeout.
        auto link = OpenLink("127.0.0.1", converter.Port(), 100);
        ASSERT_TRUE(link);
        KvMessage reply;
        EXPECT_EQ(link->Exchange(Identify, reply), c.Expected) << c.Name;
    }
}

// Each rejected call must leave the pointer empty. An address that is not numeric or belongs to
// the other IP version gives InvalidIpAddress, while version 5 or port 0 gives InvalidParameter.
// The last call succeeds without a listener on port 5000, since UDP has no handshake.
TEST(UdpEndpoint, AcceptsOnlyANumericAddressOfTheIpVersion)
{
    std::unique_ptr<UdpEndpoint> endpoint;
    EXPECT_EQ(UdpEndpoint::Open("::1", 5000, 4, endpoint), DriverCode::InvalidIpAddress);
    EXPECT_EQ(UdpEndpoint::Open("127.0.0.1", 5000, 6, endpoint), DriverCode::InvalidIpAddress);
    EXPECT_EQ(UdpEndpoint::Open("localhost", 5000, 4, endpoint), DriverCode::InvalidIpAddress);
    EXPECT_EQ(UdpEndpoint::Open("", 5000, 4, endpoint), DriverCode::InvalidIpAddress);
    EXPECT_EQ(UdpEndpoint::Open("127.0.0.1", 5000, 5, endpoint), DriverCode::InvalidParameter);
    EXPECT_EQ(UdpEndpoint::Open("127.0.0.1", 0, 4, endpoint), DriverCode::InvalidParameter);
    EXPECT_FALSE(endpoint);
    EXPECT_EQ(UdpEndpoint::Open("127.0.0.1", 5000, 4, endpoint), DriverCode::Ok);
}

} // namespace
