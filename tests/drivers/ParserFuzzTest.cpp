// Random input must never crash a parser, and a good frame must survive the noise around it.
#include "drivers/protocol/LanDatagram.h"
#include "drivers/protocol/ModbusRtuFrame.h"
#include "drivers/protocol/Vexlink2Frame.h"

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr int Rounds = 2000;

// The length may be 0, so empty input is covered too. Bytes are drawn as int because the standard
// does not allow uniform_int_distribution over a character-sized type.
std::vector<std::uint8_t> RandomBytes(std::mt19937 &random, std::size_t maxLength)
{
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> bytes(length(random));
    for (auto &value : bytes)
        value = static_cast<std::uint8_t>(byte(random));
    return bytes;
}

KvMessage RandomMessage(std::mt19937 &random)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::uint8_t message[KvMessageSize];
    for (auto &value : message)
        value = static_cast<std::uint8_t>(byte(random));
    // Any byte values make a message, including ones that equal a frame's start byte.
    return FromBytes(message);
}

TEST(ParserFuzz, RandomBytesNeverCrashAndStayBounded)
{
    // The fixed seed repeats the same input on every run with the same library, so a failing round
    // can be reproduced.
    std::mt19937 random(20240601);
    // Both receivers live through all rounds, so bytes left over from one round meet the input of
    // the next.
    Vexlink2::Receiver vexlink;
    ModbusRtu::Receiver modbus;
    for (int round = 0; round < Rounds; ++round) {
        const auto bytes = RandomBytes(random, 300);
        for (const auto &frame : vexlink.Feed(bytes))
            EXPECT_TRUE(frame.Kind == Vexlink2::FrameKind::Request ||
                        frame.Kind == Vexlink2::FrameKind::Reply ||
                        frame.Kind == Vexlink2::FrameKind::Refusal);
        for (const auto &frame : modbus.Feed(bytes))
            EXPECT_LE(frame.Payload.size(), ModbusRtu::MaxPayload);
        // Length is checked for the two statuses that measured a whole frame. A length beyond the
        // input would send a caller past its end.
        const auto parsed = ModbusRtu::ParseFrame(bytes);
        if (parsed.Status == ModbusRtu::ParseStatus::Complete ||
            parsed.Status == ModbusRtu::ParseStatus::BadCrc) {
            EXPECT_LE(parsed.Length, bytes.size());
        }
        (void)LanDatagram::Decode(bytes);
        (void)Vexlink2::Decode(bytes);
    }
}

TEST(ParserFuzz, AGoodFrameIsFoundAfterAnyNoise)
{
    std::mt19937 random(7);
    for (int round = 0; round < Rounds; ++round) {
        const KvMessage message = RandomMessage(random);
        auto noise = RandomBytes(random, 40);

        // New receivers each round limit the noise before the good frame to at most 40 bytes.
        Vexlink2::Receiver vexlink;
        (void)vexlink.Feed(noise);
        // The cast wraps the sequence, so round 256 uses 0 again.
        const auto frame = Vexlink2::EncodeReply(message, static_cast<std::uint8_t>(round));
        const auto vexlinkFrames = vexlink.Feed(frame);
        ASSERT_FALSE(vexlinkFrames.empty()) << "round " << round;
        // Noise could form a valid frame by chance, so only the last frame is compared; nothing
        // follows the good one.
        EXPECT_EQ(vexlinkFrames.back().Message, message);

        ModbusRtu::Receiver modbus;
        (void)modbus.Feed(noise);
        const auto modbusFrames = modbus.Feed(ModbusRtu::EncodeMessage(message));
        ASSERT_FALSE(modbusFrames.empty()) << "round " << round;
        EXPECT_EQ(ModbusRtu::MessageOf(modbusFrames.back()), message);
    }
}

} // namespace
