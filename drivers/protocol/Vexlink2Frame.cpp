#include "drivers/protocol/Vexlink2Frame.h"

#include <algorithm>

namespace Vexlink2 {
namespace {

constexpr std::size_t ChecksumOffset = 1 + KvMessageSize;

bool IsStartByte(std::uint8_t byte)
{
    return byte == RequestStart || byte == ReplyStart || byte == RefusalStart;
}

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

Frame Encode(std::uint8_t start, const KvMessage &message)
{
    Frame frame{};
    frame[0] = start;
    const auto bytes = ToBytes(message);
    std::copy(bytes.begin(), bytes.end(), frame.begin() + 1);
    const std::uint16_t crc = Crc16(std::span(frame.data(), ChecksumOffset));
    frame[ChecksumOffset] = static_cast<std::uint8_t>(crc >> 8);
    frame[ChecksumOffset + 1] = static_cast<std::uint8_t>(crc & 0xFF);
    return frame;
}

} // namespace

std::optional<DecodedFrame> Decode(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != FrameSize || !IsStartByte(bytes[0]))
        return std::nullopt;
    const std::uint16_t crc = Crc16(bytes.first(ChecksumOffset));
    const std::uint16_t carried =
        static_cast<std::uint16_t>((bytes[ChecksumOffset] << 8) | bytes[ChecksumOffset + 1]);
    if (crc != carried)
        return std::nullopt;
    return DecodedFrame{KindOf(bytes[0]), FromBytes(bytes.data() + 1)};
}

std::uint16_t Crc16(std::span<const std::uint8_t> bytes)
{
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t byte : bytes) {
        crc ^= static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

Frame EncodeRequest(const KvMessage &message)
{
    return Encode(RequestStart, message);
}

Frame EncodeReply(const KvMessage &message)
{
    return Encode(ReplyStart, message);
}

Frame EncodeRefusal(const KvMessage &request, RefusalReason reason)
{
    KvMessage refusal{request.Address, request.Command, request.Parameter, static_cast<std::uint8_t>(reason)};
    return Encode(RefusalStart, refusal);
}

std::vector<DecodedFrame> Receiver::Feed(std::span<const std::uint8_t> bytes)
{
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<DecodedFrame> frames;
    std::size_t position = 0;
    for (;;) {
        while (position < pending_.size() && !IsStartByte(pending_[position]))
            ++position;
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

void Receiver::Clear()
{
    pending_.clear();
    checksumErrors_ = 0;
}

std::size_t Receiver::ChecksumErrors() const
{
    return checksumErrors_;
}

bool ReplyMatches(const KvMessage &request, const KvMessage &reply)
{
    return request.Address == reply.Address && request.Command == reply.Command &&
           request.Parameter == reply.Parameter;
}

} // namespace Vexlink2
