/*
 * Builds Modbus RTU frames for function 69 and recovers them from a byte stream. The encoders lay
 * out the header and payload and let AppendCrc close the frame. On the way in, Receiver::Feed
 * collects bytes and tries ParseFrame at successive positions, moving on according to the status
 * it returns; MessageOf then turns a complete frame into a module message. Bytes that may still
 * grow into a frame stay in the receiver between calls.
 */
#include "drivers/protocol/ModbusRtuFrame.h"

#include <algorithm>

namespace ModbusRtu {
namespace {

constexpr std::size_t HeaderSize = 4; // slave, function, count high, count low
constexpr std::size_t CrcSize = 2;
constexpr std::size_t ExceptionFrameSize = 5;

void AppendCrc(std::vector<std::uint8_t> &frame)
{
    const std::uint16_t crc = Crc16(frame);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

bool CrcHolds(std::span<const std::uint8_t> frame)
{
    // Needs at least CrcSize bytes, or the subtraction wraps round; ParseFrame calls this only
    // with a full frame of five bytes or more.
    const std::size_t body = frame.size() - CrcSize;
    const std::uint16_t carried = static_cast<std::uint16_t>(frame[body] | (frame[body + 1] << 8));
    return Crc16(frame.first(body)) == carried;
}

} // namespace

std::uint16_t Crc16(std::span<const std::uint8_t> bytes)
{
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t byte : bytes) {
        // The byte enters at the low end and the register shifts right, as the reflected
        // polynomial requires.
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::vector<std::uint8_t> EncodeFunction69(std::uint8_t slave, std::span<const std::uint8_t> payload)
{
    // The count field is written from the cut length, so header and payload agree even when the
    // payload was too long.
    const std::size_t count = std::min(payload.size(), MaxPayload);
    // Sized once and filled in place; growing a vector by insert draws a false GCC 12 warning.
    std::vector<std::uint8_t> frame(HeaderSize + count);
    frame[0] = slave;
    frame[1] = FunctionCode;
    frame[2] = static_cast<std::uint8_t>(count >> 8);
    frame[3] = static_cast<std::uint8_t>(count & 0xFF);
    std::copy_n(payload.begin(), count, frame.begin() + HeaderSize);
    AppendCrc(frame);
    return frame;
}

std::vector<std::uint8_t> EncodeException(std::uint8_t slave, std::uint8_t exceptionCode)
{
    std::vector<std::uint8_t> frame{slave, static_cast<std::uint8_t>(FunctionCode | ExceptionFlag),
                                    exceptionCode};
    AppendCrc(frame);
    return frame;
}

std::vector<std::uint8_t> EncodeMessage(const KvMessage &message)
{
    const auto bytes = ToBytes(message);
    // The address travels twice, as the slave byte and as the first payload byte. The frame is 4 +
    // 8 + 2 = 14 bytes long.
    return EncodeFunction69(message.Address, bytes);
}

ParsedFrame ParseFrame(std::span<const std::uint8_t> bytes)
{
    ParsedFrame parsed;
    // Slave and function are needed to tell the frame's length; until then the default status
    // NeedMore stands.
    if (bytes.size() < 2)
        return parsed;
    parsed.Slave = bytes[0];
    parsed.Function = bytes[1];

    std::size_t length = 0;
    if (parsed.Function == (FunctionCode | ExceptionFlag)) {
        length = ExceptionFrameSize;
    } else if (parsed.Function == FunctionCode) {
        if (bytes.size() < HeaderSize)
            return parsed;
        // Count bytes 0x00 0x08 give 8 and a length of 14. The limit is checked at once, so that a
        // senseless count cannot keep the receiver waiting for up to 65535 bytes.
        const std::size_t count = static_cast<std::size_t>(bytes[2] << 8 | bytes[3]);
        if (count > MaxPayload) {
            parsed.Status = ParseStatus::Malformed;
            return parsed;
        }
        length = HeaderSize + count + CrcSize;
    } else {
        parsed.Status = ParseStatus::Malformed;
        return parsed;
    }
    if (bytes.size() < length)
        return parsed;

    // Set before the CRC check, so a BadCrc result carries the length too.
    parsed.Length = length;
    const auto frame = bytes.first(length);
    if (!CrcHolds(frame)) {
        parsed.Status = ParseStatus::BadCrc;
        return parsed;
    }
    parsed.Status = ParseStatus::Complete;
    if (parsed.Function == FunctionCode)
        parsed.Payload.assign(frame.begin() + HeaderSize, frame.end() - CrcSize);
    else
        parsed.ExceptionCode = frame[2];
    return parsed;
}

std::optional<KvMessage> MessageOf(const ParsedFrame &frame)
{
    if (frame.Status != ParseStatus::Complete || frame.Function != FunctionCode ||
        frame.Payload.size() != KvMessageSize)
        return std::nullopt;
    return FromBytes(frame.Payload.data());
}

// Each pass either moves position forward or ends the loop. The span over pending_ stays valid
// because the vector is not changed until the erase after the loop.
std::vector<ParsedFrame> Receiver::Feed(std::span<const std::uint8_t> bytes)
{
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<ParsedFrame> frames;
    const std::span<const std::uint8_t> all(pending_);
    std::size_t position = 0;
    while (position < all.size()) {
        ParsedFrame parsed = ParseFrame(all.subspan(position));
        if (parsed.Status == ParseStatus::Complete) {
            position += parsed.Length;
            frames.push_back(std::move(parsed));
            continue;
        }
        if (parsed.Status == ParseStatus::BadCrc) {
            ++checksumErrors_;
            // Moves one byte, not parsed.Length: the length came from an unproven header, and a
            // real frame may begin inside these bytes.
            ++position;
            continue;
        }
        if (parsed.Status == ParseStatus::Malformed) {
            ++position;
            continue;
        }
        // A noise byte can announce a long frame and hold up a real one behind it: if a complete
        // frame already follows, the bytes before it are noise.
        std::size_t later = position + 1;
        // Count bytes 0x00 0xFA announce a frame of 256 bytes, which could otherwise hide many
        // short frames. Only a frame with a good CRC justifies the jump; bytes skipped this way do
        // not count as checksum errors.
        while (later < all.size() && ParseFrame(all.subspan(later)).Status != ParseStatus::Complete)
            ++later;
        if (later == all.size())
            break;
        position = later;
    }
    // What remains is an unfinished candidate that the next Feed continues.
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

} // namespace ModbusRtu
