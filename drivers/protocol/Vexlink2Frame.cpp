/*
 * Encodes and decodes Vexlink-2 frames in two sizes, with and without a sequence byte, and picks
 * sequenced frames out of a serial byte stream. Both sizes share EncodeFrame and DecodeFrame, so
 * layout and checksum are defined once. Receiver::Feed looks for a start byte, hands the next
 * FrameSize bytes to Decode and lets the checksum decide whether a frame really began there.
 */
#include "drivers/protocol/Vexlink2Frame.h"

#include <algorithm>

namespace Vexlink2 {
namespace {

bool IsStartByte(std::uint8_t byte)
{
    return byte == RequestStart || byte == ReplyStart || byte == RefusalStart;
}

std::uint8_t StartOf(FrameKind kind)
{
    switch (kind) {
    case FrameKind::Request:
        return RequestStart;
    case FrameKind::Reply:
        return ReplyStart;
    default:
        return RefusalStart;
    }
}

// Takes any other byte for a refusal, so the caller must have checked IsStartByte first.
FrameKind KindOf(std::uint8_t start)
{
    switch (start) {
    case RequestStart:
        return FrameKind::Request;
    case ReplyStart:
        return FrameKind::Reply;
    default:
        return FrameKind::Refusal;
    }
}

// header is the start byte, then the sequence number where the frame has one.
template <std::size_t Size>
std::array<std::uint8_t, Size> EncodeFrame(std::span<const std::uint8_t> header, const KvMessage &message)
{
    std::array<std::uint8_t, Size> frame{};
    const auto bytes = ToBytes(message);
    const auto end =
        std::copy(bytes.begin(), bytes.end(), std::copy(header.begin(), header.end(), frame.begin()));
    // The checksum covers all that precedes it, start byte included: 10 bytes of a 12-byte frame,
    // 9 of an 11-byte one. It is sent high byte first, the reverse of Modbus RTU.
    const std::size_t checksumOffset = Size - 2;
    const std::uint16_t crc = Crc16(std::span(frame.data(), checksumOffset));
    *end = static_cast<std::uint8_t>(crc >> 8);
    *(end + 1) = static_cast<std::uint8_t>(crc & 0xFF);
    return frame;
}

std::optional<DecodedFrame> DecodeFrame(std::span<const std::uint8_t> bytes, std::size_t size)
{
    // The size test must stand first, since it keeps bytes[0] from being read in an empty span.
    if (bytes.size() != size || !IsStartByte(bytes[0]))
        return std::nullopt;
    const std::size_t checksumOffset = size - 2;
    const std::uint16_t crc = Crc16(bytes.first(checksumOffset));
    const std::uint16_t carried =
        static_cast<std::uint16_t>((bytes[checksumOffset] << 8) | bytes[checksumOffset + 1]);
    if (crc != carried)
        return std::nullopt;
    // The size alone tells the two layouts apart: the message begins at offset 2 after a sequence
    // byte, otherwise at offset 1.
    const bool sequenced = size == FrameSize;
    return DecodedFrame{KindOf(bytes[0]), FromBytes(bytes.data() + (sequenced ? 2 : 1)),
                        sequenced ? bytes[1] : std::uint8_t{0}};
}

// The checksum of every byte value, a byte at a time instead of a bit at a time.
constexpr std::array<std::uint16_t, 256> Crc16Table = [] {
    std::array<std::uint16_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        // The byte starts at the top because this CRC shifts left. For value 1, seven shifts give
        // 0x8000 and the eighth drops that bit and applies the polynomial, so table[1] is 0x1021.
        auto crc = static_cast<std::uint16_t>(value << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
        table[value] = crc;
    }
    return table;
}();

} // namespace

std::uint16_t Crc16(std::span<const std::uint8_t> bytes)
{
    std::uint16_t crc = 0xFFFF;
    // The index is the register's high byte mixed with the input byte, so it stays within 0 to
    // 255.
    for (std::uint8_t byte : bytes)
        crc = static_cast<std::uint16_t>((crc << 8) ^ Crc16Table[(crc >> 8) ^ byte]);
    return crc;
}

Frame Encode(FrameKind kind, const KvMessage &message, std::uint8_t sequence)
{
    const std::uint8_t header[] = {StartOf(kind), sequence};
    return EncodeFrame<FrameSize>(header, message);
}

BareFrame EncodeBare(FrameKind kind, const KvMessage &message)
{
    const std::uint8_t header[] = {StartOf(kind)};
    return EncodeFrame<BareFrameSize>(header, message);
}

Frame EncodeRequest(const KvMessage &message, std::uint8_t sequence)
{
    return Encode(FrameKind::Request, message, sequence);
}

Frame EncodeReply(const KvMessage &message, std::uint8_t sequence)
{
    return Encode(FrameKind::Reply, message, sequence);
}

Frame EncodeRefusal(const KvMessage &request, RefusalReason reason, std::uint8_t sequence)
{
    return Encode(FrameKind::Refusal, RefusalOf(request, reason), sequence);
}

KvMessage RefusalOf(const KvMessage &request, RefusalReason reason)
{
    // Data is not listed and so takes its default of zeros.
    return {request.Address, request.Command, request.Parameter, static_cast<std::uint8_t>(reason)};
}

std::optional<DecodedFrame> Decode(std::span<const std::uint8_t> bytes)
{
    return DecodeFrame(bytes, FrameSize);
}

std::optional<DecodedFrame> DecodeBare(std::span<const std::uint8_t> bytes)
{
    return DecodeFrame(bytes, BareFrameSize);
}

// Bytes are consumed from position onwards and erased once at the end. After a call pending_ is
// empty, or holds fewer than FrameSize bytes beginning with a start byte.
const std::vector<DecodedFrame> &Receiver::Feed(std::span<const std::uint8_t> bytes)
{
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<DecodedFrame> &frames = completed_;
    // Clearing keeps the vector's capacity for reuse, but it also ends the life of the frames
    // handed out by the previous call.
    frames.clear();
    std::size_t position = 0;
    for (;;) {
        while (position < pending_.size() && !IsStartByte(pending_[position]))
            ++position;
        // Position never passes the end, so the unsigned subtraction cannot wrap.
        if (pending_.size() - position < FrameSize)
            break;
        if (auto frame = Decode(std::span(pending_).subspan(position, FrameSize))) {
            frames.push_back(*frame);
            position += FrameSize;
        } else {
            // Only the false start byte is dropped: a real frame may begin inside the rejected bytes.
            ++checksumErrors_;
            ++position;
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(position));
    return frames;
}

// Leaves completed_ alone, so the list returned by the last Feed survives a Clear.
void Receiver::Clear()
{
    pending_.clear();
    checksumErrors_ = 0;
}

std::size_t Receiver::ChecksumErrors() const
{
    return checksumErrors_;
}

} // namespace Vexlink2
