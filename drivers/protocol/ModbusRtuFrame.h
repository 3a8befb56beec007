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

std::uint16_t Crc16(std::span<const std::uint8_t> bytes);

// slave, 69, count high, count low, payload..., CRC low, CRC high
std::vector<std::uint8_t> EncodeFunction69(std::uint8_t slave, std::span<const std::uint8_t> payload);
std::vector<std::uint8_t> EncodeException(std::uint8_t slave, std::uint8_t exceptionCode);

enum class ParseStatus { NeedMore, Complete, BadCrc, Malformed };

struct ParsedFrame {
    ParseStatus Status = ParseStatus::NeedMore;
    std::size_t Length = 0; // bytes of the frame, when Complete or BadCrc
    std::uint8_t Slave = 0;
    std::uint8_t Function = 0;
    std::uint8_t ExceptionCode = 0; // when Function has ExceptionFlag
    std::vector<std::uint8_t> Payload; // the bytes after the byte count
};

// Parses a frame at the start of bytes. The length is known from the byte count, so a frame is
// complete without waiting for a silent interval.
ParsedFrame ParseFrame(std::span<const std::uint8_t> bytes);

} // namespace ModbusRtu
