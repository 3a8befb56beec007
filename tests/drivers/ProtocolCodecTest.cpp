/*
 * Pins down the byte layouts and acceptance rules of three codecs that carry the same eight-byte
 * KvMessage: the Vexlink2 serial frame, the LAN datagram that puts a sequence number before a bare
 * Vexlink2 frame, and the Modbus RTU frame. Fixed vectors hold the encoders to exact bytes, and
 * round trips and damaged input exercise the decoders. The receiver tests then feed streams with
 * noise, cuts and broken frames, where state kept between Feed calls matters.
 */
#include "drivers/protocol/LanDatagram.h"
#include "drivers/protocol/ModbusRtuFrame.h"
#include "drivers/protocol/Vexlink2Frame.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The span refers to the characters without copying them, so the text must outlive it, as string
// literals do. The terminating zero is not included.
std::span<const std::uint8_t> Ascii(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Copies a frame into a vector so that it can be compared with a byte list or joined into a
// stream.
template <typename Frame> Bytes ToVector(const Frame &frame)
{
    return Bytes(frame.begin(), frame.end());
}

// Module 1, command 102 (read configuration byte), D1 = D2 = 5; the reply carries D3 = 3.
const KvMessage ReadRange{1, 102, 0, 0, {5, 5, 0, 0}};
const KvMessage RangeReply{1, 102, 0, 0, {5, 5, 3, 0}};

TEST(Crc16, KnownCheckValues)
{
    // The two protocols use different CRC-16 variants, and the same nine digits tell them apart.
    EXPECT_EQ(Vexlink2::Crc16(Ascii("123456789")), 0x29B1);  // CRC-16/CCITT-FALSE
    EXPECT_EQ(ModbusRtu::Crc16(Ascii("123456789")), 0x4B37); // CRC-16/MODBUS
    // With no input the CRC is still its starting value.
    EXPECT_EQ(ModbusRtu::Crc16({}), 0xFFFF);
}

TEST(Vexlink2Frame, EncodesTheDocumentedVectors)
{
    // In order: start byte A5, sequence 17, address 01, command 66 (102), parameter, status, D1 to
    // D4 and two checksum bytes.
    EXPECT_EQ(ToVector(Vexlink2::EncodeRequest(ReadRange, 0x17)),
              (Bytes{0xA5, 0x17, 0x01, 0x66, 0x00, 0x00, 0x05, 0x05, 0x00, 0x00, 0x1E, 0x7C}));
    EXPECT_EQ(ToVector(Vexlink2::EncodeReply(RangeReply, 0x17)),
              (Bytes{0x5A, 0x17, 0x01, 0x66, 0x00, 0x00, 0x05, 0x05, 0x03, 0x00, 0x26, 0x2B}));
    // A refusal repeats address, command and parameter, puts the reason (01) in the status byte
    // and sends zeros in place of the four 9s.
    EXPECT_EQ(ToVector(Vexlink2::EncodeRefusal({1, 250, 0, 0, {9, 9, 9, 9}},
                                               Vexlink2::RefusalReason::UnknownCommand, 0x18)),
              (Bytes{0xC3, 0x18, 0x01, 0xFA, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x8D, 0x8D}));
    // Inside a LAN datagram: no sequence byte.
    EXPECT_EQ(ToVector(Vexlink2::EncodeBare(Vexlink2::FrameKind::Request, ReadRange)),
              (Bytes{0xA5, 0x01, 0x66, 0x00, 0x00, 0x05, 0x05, 0x00, 0x00, 0x75, 0xA9}));
    // The checksum is AC C7 here but 26 2B with the sequence byte, so a bare frame can't be made
    // by cutting that byte out of a full one.
    EXPECT_EQ(ToVector(Vexlink2::EncodeBare(Vexlink2::FrameKind::Reply, RangeReply)),
              (Bytes{0x5A, 0x01, 0x66, 0x00, 0x00, 0x05, 0x05, 0x03, 0x00, 0xAC, 0xC7}));
}

TEST(Vexlink2Frame, DecodeRoundTripsEveryKindAndRejectsDamage)
{
    // The data holds all three start bytes, which must pass as plain data inside a frame.
    const KvMessage message{255, 200, 2, 0x80, {0xA5, 0x5A, 0xC3, 0xFF}};
    const auto request = Vexlink2::Decode(Vexlink2::EncodeRequest(message, 0xFF));
    const auto reply = Vexlink2::Decode(Vexlink2::EncodeReply(message, 0x00));
    const auto bare = Vexlink2::DecodeBare(Vexlink2::EncodeBare(Vexlink2::FrameKind::Refusal, message));
    ASSERT_TRUE(request && reply && bare);
    EXPECT_EQ(request->Kind, Vexlink2::FrameKind::Request);
    EXPECT_EQ(reply->Kind, Vexlink2::FrameKind::Reply);
    EXPECT_EQ(bare->Kind, Vexlink2::FrameKind::Refusal);
    EXPECT_EQ(request->Message, message);
    EXPECT_EQ(reply->Message, message);
    EXPECT_EQ(bare->Message, message);
    EXPECT_EQ(request->Sequence, 0xFF);
    EXPECT_EQ(reply->Sequence, 0x00);

    // Flips one bit in each byte in turn, checksum included. At position 0 the start byte 5A
    // becomes 4A, which is none of the three known kinds.
    for (std::size_t position = 0; position < Vexlink2::FrameSize; ++position) {
        auto damaged = Vexlink2::EncodeReply(message, 0x42);
        damaged[position] ^= 0x10;
        EXPECT_FALSE(Vexlink2::Decode(damaged)) << "byte " << position;
    }
    const auto frame = Vexlink2::EncodeReply(message, 0x42);
    // A full frame has 12 bytes and a bare one 11. Each decoder must refuse the other's length.
    EXPECT_FALSE(Vexlink2::Decode(std::span(frame).first(Vexlink2::BareFrameSize)));
    EXPECT_FALSE(Vexlink2::DecodeBare(frame));
}

TEST(Vexlink2Receiver, FindsFramesInNoiseAndAcrossSplitInput)
{
    const Bytes first = ToVector(Vexlink2::EncodeReply(RangeReply, 1));
    const Bytes second = ToVector(Vexlink2::EncodeRequest(ReadRange, 2));
    // Noise holding false start bytes, a frame cut in three pieces, then a frame right after it.
    const Bytes stream = Join({{0x00, 0xA5, 0x13, 0x5A, 0xC3}, first, second});

    Vexlink2::Receiver receiver;
    std::vector<Vexlink2::DecodedFrame> frames;
    // The noise fills bytes 0 to 4, the first frame 5 to 16 and the second 17 to 28. The cuts at 7
    // and 12 therefore split the first frame into pieces of two, five and five bytes, and the last
    // piece arrives together with the second frame.
    for (auto [begin, end] :
         {std::pair{0, 7}, std::pair{7, 12}, std::pair{12, static_cast<int>(stream.size())}}) {
        auto more = receiver.Feed(std::span(stream).subspan(begin, end - begin));
        frames.insert(frames.end(), more.begin(), more.end());
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].Kind, Vexlink2::FrameKind::Reply);
    EXPECT_EQ(frames[0].Message, RangeReply);
    EXPECT_EQ(frames[1].Kind, Vexlink2::FrameKind::Request);
    EXPECT_EQ(frames[1].Message, ReadRange);
    // A5, 5A and C3 each open a candidate that fails its checksum. The search has to go on right
    // behind the false start byte, because dropping twelve bytes would take part of the real frame
    // along.
    EXPECT_EQ(receiver.ChecksumErrors(), 3u); // the three false start bytes
}

TEST(Vexlink2Receiver, DropsADamagedFrameAndKeepsTheNextOne)
{
    Bytes damaged = ToVector(Vexlink2::EncodeReply(RangeReply, 1));
    // Byte 6 is D1, which changes from 05 to FA while the checksum stays as it was.
    damaged[6] ^= 0xFF;
    const Bytes good = ToVector(Vexlink2::EncodeReply(ReadRange, 2));

    Vexlink2::Receiver receiver;
    const auto frames = receiver.Feed(Join({damaged, good}));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Message, ReadRange);
    EXPECT_GE(receiver.ChecksumErrors(), 1u);

    receiver.Clear();
    EXPECT_EQ(receiver.ChecksumErrors(), 0u);
    // Eleven of twelve bytes are held back as a partial frame. Without the Clear that follows, the
    // last byte alone would complete it.
    EXPECT_TRUE(receiver.Feed(std::span(good).first(Vexlink2::FrameSize - 1)).empty());
    receiver.Clear(); // the partial frame goes too
    EXPECT_TRUE(receiver.Feed(std::span(good).last(1)).empty());
}

// D1..D4 of a reply are the module's to fill, for a memory read or write as for any command.
TEST(KvMessage, ReplyMatchesOnAddressCommandAndParameterOnly)
{
    const KvMessage writeByte5{1, 103, 0, 0, {5, 5, 7, 7}};
    EXPECT_TRUE(ReplyMatches(ReadRange, RangeReply));
    EXPECT_TRUE(ReplyMatches(writeByte5, writeByte5));
    EXPECT_TRUE(ReplyMatches(ReadRange, {1, 102, 0, 0, {6, 6, 3, 0}}));
    EXPECT_TRUE(ReplyMatches(writeByte5, {1, 103, 0, 0, {0, 0, 0, 0}}));
    EXPECT_TRUE(ReplyMatches({1, 0, 3, 0, {0, 0, 0, 0}}, {1, 0, 3, 0, {1, 2, 3, 4}}));
    // Each of these three differs from the request in one field that counts: address 2, command
    // 103, then parameter 30.
    EXPECT_FALSE(ReplyMatches(ReadRange, {2, 102, 0, 0, {5, 5, 3, 0}}));
    EXPECT_FALSE(ReplyMatches(ReadRange, {1, 103, 0, 0, {5, 5, 3, 0}}));
    EXPECT_FALSE(ReplyMatches(ReadRange, {1, 102, 30, 0, {5, 5, 3, 0}}));
}

TEST(LanDatagram, CarriesTheSequenceBeforeTheFrame)
{
    // The sequence goes out high byte first, as 12 34. Two different bytes are needed to show the
    // order.
    const auto datagram = LanDatagram::EncodeRequest(0x1234, ReadRange);
    EXPECT_EQ(datagram,
              Join({{0x12, 0x34}, ToVector(Vexlink2::EncodeBare(Vexlink2::FrameKind::Request, ReadRange))}));

    const auto reply = LanDatagram::Decode(LanDatagram::EncodeReply(0xFFFF, RangeReply));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Sequence, 0xFFFF);
    EXPECT_TRUE(reply->IsReply);
    EXPECT_FALSE(reply->IsRefusal);
    EXPECT_EQ(reply->Message, RangeReply);

    const auto request = LanDatagram::Decode(datagram);
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->IsReply || request->IsRefusal);

    const auto refusal = LanDatagram::Decode(
        LanDatagram::EncodeRefusal(7, ReadRange, Vexlink2::RefusalReason::InvalidParameter));
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->IsRefusal);
    // The refusal reason travels in the status byte, where InvalidParameter is 2.
    EXPECT_EQ(refusal->Message.Status, 2);
}

TEST(LanDatagram, RejectsWrongLengthAndDamage)
{
    // The datagram has 13 bytes, so one byte more and one byte less must both fail. The later
    // change hits byte 8, which is D2.
    auto datagram = LanDatagram::EncodeReply(1, RangeReply);
    auto longer = datagram;
    longer.push_back(0);
    EXPECT_FALSE(LanDatagram::Decode(longer));
    EXPECT_FALSE(LanDatagram::Decode(std::span(datagram).first(12)));
    datagram[8] ^= 1;
    EXPECT_FALSE(LanDatagram::Decode(datagram));
}

TEST(ModbusRtu, EncodesTheDocumentedVectors)
{
    // Slave 01, function 45 (69), a two-byte count of 8 with the high byte first, the eight
    // message bytes and the CRC.
    EXPECT_EQ(ModbusRtu::EncodeMessage(ReadRange),
              (Bytes{0x01, 0x45, 0x00, 0x08, 0x01, 0x66, 0x00, 0x00, 0x05, 0x05, 0x00, 0x00, 0x6D, 0x0B}));
    EXPECT_EQ(ModbusRtu::EncodeMessage(RangeReply),
              (Bytes{0x01, 0x45, 0x00, 0x08, 0x01, 0x66, 0x00, 0x00, 0x05, 0x05, 0x03, 0x00, 0x6D, 0xFB}));
    // C5 is function 45 with the exception flag set, followed by the exception code. The CRC is
    // 90B2 and goes out low byte first, unlike the count.
    EXPECT_EQ(ModbusRtu::EncodeException(1, ModbusRtu::IllegalFunction),
              (Bytes{0x01, 0xC5, 0x01, 0xB2, 0x90}));
}

TEST(ModbusRtu, ParsesFramesByTheirByteCount)
{
    const auto frame = ModbusRtu::EncodeMessage(RangeReply);
    // Each proper beginning of a frame, from empty up to 13 bytes, asks for more input and is not
    // reported as an error.
    for (std::size_t length = 0; length < frame.size(); ++length)
        EXPECT_EQ(ModbusRtu::ParseFrame(std::span(frame).first(length)).Status,
                  ModbusRtu::ParseStatus::NeedMore);

    auto withTail = frame;
    withTail.push_back(0x99);
    const auto parsed = ModbusRtu::ParseFrame(withTail);
    ASSERT_EQ(parsed.Status, ModbusRtu::ParseStatus::Complete);
    // The extra byte 99 is not counted, so Length tells where the next frame would start.
    EXPECT_EQ(parsed.Length, frame.size());
    EXPECT_EQ(parsed.Slave, 1);
    EXPECT_EQ(parsed.Function, ModbusRtu::FunctionCode);
    EXPECT_EQ(ModbusRtu::MessageOf(parsed), RangeReply);

    const auto exception = ModbusRtu::ParseFrame(ModbusRtu::EncodeException(7, ModbusRtu::DeviceBusy));
    ASSERT_EQ(exception.Status, ModbusRtu::ParseStatus::Complete);
    EXPECT_EQ(exception.Function, ModbusRtu::FunctionCode | ModbusRtu::ExceptionFlag);
    EXPECT_EQ(exception.ExceptionCode, ModbusRtu::DeviceBusy);
    EXPECT_FALSE(ModbusRtu::MessageOf(exception));

    // A payload of another size is still a valid frame, but it can't be turned into a message.
    const std::uint8_t shortPayload[] = {1, 2, 3};
    const auto other = ModbusRtu::ParseFrame(ModbusRtu::EncodeFunction69(1, shortPayload));
    ASSERT_EQ(other.Status, ModbusRtu::ParseStatus::Complete);
    EXPECT_EQ(other.Payload, (Bytes{1, 2, 3}));
    EXPECT_FALSE(ModbusRtu::MessageOf(other)); // not the eight bytes of a module message
}

TEST(ModbusRtu, RejectsBadCrcOtherFunctionsAndOversizedCounts)
{
    auto frame = ModbusRtu::EncodeMessage(RangeReply);
    frame.back() ^= 1;
    const auto damaged = ModbusRtu::ParseFrame(frame);
    EXPECT_EQ(damaged.Status, ModbusRtu::ParseStatus::BadCrc);
    // The length is reported even when the CRC is wrong.
    EXPECT_EQ(damaged.Length, frame.size());

    // Four bytes are enough to reject these, where waiting for more would stall on a frame that
    // can't be valid. Function 3 is not supported, and counts 251 and 256 are too large. The last
    // count, 1, 0, would pass for 0 if its high byte were ignored.
    EXPECT_EQ(ModbusRtu::ParseFrame(Bytes{1, 3, 0, 8}).Status, ModbusRtu::ParseStatus::Malformed);
    EXPECT_EQ(ModbusRtu::ParseFrame(Bytes{1, 69, 0, 251}).Status, ModbusRtu::ParseStatus::Malformed);
    EXPECT_EQ(ModbusRtu::ParseFrame(Bytes{1, 69, 1, 0}).Status, ModbusRtu::ParseStatus::Malformed);
}

TEST(ModbusRtuReceiver, ResynchronisesAfterNoiseAndDamage)
{
    auto damaged = ModbusRtu::EncodeMessage(ReadRange);
    // Changes D2 from 05 to 45, the function code. The damaged frame now contains 05 45 00 00,
    // which resembles a frame header when the search moves through it byte by byte.
    damaged[9] ^= 0x40;
    const auto good = ModbusRtu::EncodeMessage(RangeReply);
    const auto exception = ModbusRtu::EncodeException(1, ModbusRtu::IllegalDataValue);
    const Bytes stream = Join({{0xFF, 0x00}, damaged, good, exception});

    ModbusRtu::Receiver receiver;
    std::vector<ModbusRtu::ParsedFrame> frames;
    for (std::uint8_t byte : stream) { // one byte at a time, as a slow line delivers them
        // The span covers the loop variable, which holds another value on the next pass, so the
        // receiver has to keep earlier bytes itself.
        auto more = receiver.Feed(std::span(&byte, 1));
        for (auto &frame : more)
            frames.push_back(std::move(frame));
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(ModbusRtu::MessageOf(frames[0]), RangeReply);
    EXPECT_EQ(frames[1].ExceptionCode, ModbusRtu::IllegalDataValue);
    EXPECT_GE(receiver.ChecksumErrors(), 1u);
}

// The false header calls for 206 bytes in all: four of header, 200 of payload and two of CRC. Only
// 18 arrive, so the receiver must find the real frame behind the header in this same call instead
// of waiting for the rest.
TEST(ModbusRtuReceiver, ANoiseByteAnnouncingALongFrameDoesNotHoldUpARealOne)
{
    // "1, 69, 0, 200" announces 200 payload bytes that never come.
    const auto good = ModbusRtu::EncodeMessage(RangeReply);
    ModbusRtu::Receiver receiver;
    const auto frames = receiver.Feed(Join({{1, 69, 0, 200}, good}));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(ModbusRtu::MessageOf(frames[0]), RangeReply);
}

} // namespace
