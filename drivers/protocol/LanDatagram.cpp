/*
 * Builds and reads the LAN datagram by putting two sequence bytes, high byte first, in front of a
 * bare Vexlink-2 frame. The three encoders differ only in the frame kind and message they pass to
 * Wrap; Decode reverses the step and leaves start byte and checksum to Vexlink2::DecodeBare.
 */
#include "drivers/protocol/LanDatagram.h"

#include <algorithm>

namespace LanDatagram {
namespace {

std::vector<std::uint8_t> Wrap(std::uint16_t sequence, const Vexlink2::BareFrame &frame)
{
    // Sized once and filled in place; growing a vector by insert draws a false GCC 12 warning.
    std::vector<std::uint8_t> datagram(Size);
    datagram[0] = static_cast<std::uint8_t>(sequence >> 8);
    datagram[1] = static_cast<std::uint8_t>(sequence & 0xFF);
    std::copy(frame.begin(), frame.end(), datagram.begin() + 2);
    return datagram;
}

} // namespace

std::vector<std::uint8_t> EncodeRequest(std::uint16_t sequence, const KvMessage &message)
{
    return Wrap(sequence, Vexlink2::EncodeBare(Vexlink2::FrameKind::Request, message));
}

std::vector<std::uint8_t> EncodeReply(std::uint16_t sequence, const KvMessage &message)
{
    return Wrap(sequence, Vexlink2::EncodeBare(Vexlink2::FrameKind::Reply, message));
}

std::vector<std::uint8_t> EncodeRefusal(std::uint16_t sequence, const KvMessage &request,
                                        Vexlink2::RefusalReason reason)
{
    return Wrap(sequence,
                Vexlink2::EncodeBare(Vexlink2::FrameKind::Refusal, Vexlink2::RefusalOf(request, reason)));
}

std::optional<Decoded> Decode(std::span<const std::uint8_t> datagram)
{
    // Must come first: subspan(2) and the reads of datagram[0] and [1] below rely on the full 13
    // bytes.
    if (datagram.size() != Size)
        return std::nullopt;
    const auto frame = Vexlink2::DecodeBare(datagram.subspan(2));
    if (!frame)
        return std::nullopt;
    Decoded decoded;
    // Bytes 0x12 0x34 give 0x1234. The frame's checksum does not cover these two bytes.
    decoded.Sequence = static_cast<std::uint16_t>(datagram[0] << 8 | datagram[1]);
    decoded.IsReply = frame->Kind == Vexlink2::FrameKind::Reply;
    decoded.IsRefusal = frame->Kind == Vexlink2::FrameKind::Refusal;
    decoded.Message = frame->Message;
    return decoded;
}

} // namespace LanDatagram
