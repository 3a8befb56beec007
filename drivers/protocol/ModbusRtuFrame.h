#pragma once

#include "drivers/protocol/KvMessage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Modbus RTU with the user-defined function 69 carrying one module message (docs/protocol.md).
// Pure functions, no I/O.
namespace ModbusRtu {

inline constexpr std::uint8_t FunctionCode = 69;
inline constexpr std::uint8_t ExceptionFlag = 0x80;
// An RTU frame is at most 256 bytes: slave, function, two count bytes and the CRC leave 250.
inline constexpr std::size_t MaxPayload = 250;

// The exception codes that the module uses.
inline constexpr std::uint8_t IllegalFunction = 1;    // unknown command
inline constexpr std::uint8_t IllegalDataAddress = 2; // block or memory address out of range
inline constexpr std::uint8_t IllegalDataValue = 3;   // parameter or data not acceptable
inline constexpr std::uint8_t DeviceFailure = 4;
inline constexpr std::uint8_t DeviceBusy = 6;

// CRC-16/MODBUS: reflected polynomial 0xA001, initial value 0xFFFF; sent low byte first.
std::uint16_t Crc16(std::span<const std::uint8_t> bytes);

// slave, 69, count high, count low, payload..., CRC low, CRC high. A payload longer than
// MaxPayload is cut to MaxPayload.
std::vector<std::uint8_t> EncodeFunction69(std::uint8_t slave, std::span<const std::uint8_t> payload);
// slave, 69 | 0x80, exception code, CRC low, CRC high
std::vector<std::uint8_t> EncodeException(std::uint8_t slave, std::uint8_t exceptionCode);

// The frame of one module message: the eight bytes as the payload.
std::vector<std::uint8_t> EncodeMessage(const KvMessage &message);

enum class ParseStatus { NeedMore, Complete, BadCrc, Malformed };

struct ParsedFrame {
    ParseStatus Status = ParseStatus::NeedMore;
    std::size_t Length = 0; // bytes of the frame, when Complete or BadCrc
    std::uint8_t Slave = 0;
    std::uint8_t Function = 0;
    std::uint8_t ExceptionCode = 0;    // when Function has ExceptionFlag
    std::vector<std::uint8_t> Payload; // the bytes after the byte count
};

// Parses a frame at the start of bytes. The length is known from the byte count, so a frame is
// complete without waiting for a silent interval. Functions other than 69 and 69 | 0x80, and
// byte counts above MaxPayload, are Malformed.
ParsedFrame ParseFrame(std::span<const std::uint8_t> bytes);

// The module message of a complete function-69 frame; empty unless the payload is eight bytes.
std::optional<KvMessage> MessageOf(const ParsedFrame &frame);

// Turns a byte stream into complete frames: a byte that cannot begin a frame, or begins one
// with a bad CRC, is dropped, so the receiver finds the next frame after noise.
class Receiver {
public:
    // Appends bytes; returns the frames completed by them (Status Complete), in order.
    std::vector<ParsedFrame> Feed(std::span<const std::uint8_t> bytes);
    void Clear();
    // Count of candidate frames dropped for a bad CRC since the last Clear.
    std::size_t ChecksumErrors() const;

private:
    std::vector<std::uint8_t> pending_;
    std::size_t checksumErrors_ = 0;
};

} // namespace ModbusRtu
