#pragma once

#include <cstdint>

// The module's configuration memory as its firmware sees it.
namespace kvsim::MemoryMap {

inline constexpr std::uint8_t SettingsBlock = 0;
inline constexpr std::uint8_t CalibrationBlockLow = 30;  // AIN0..AIN3
inline constexpr std::uint8_t CalibrationBlockHigh = 31; // AIN4..AIN7
inline constexpr int BlockSize = 256;

// Settings block.
inline constexpr std::uint8_t FirstAinRange = 0; // + input
inline constexpr std::uint8_t DigitalGroups = 32;
inline constexpr std::uint8_t DoutInitialOffset = 0;
inline constexpr std::uint8_t DinNegationOffset = 1;
inline constexpr std::uint8_t DoutNegationOffset = 2;
inline constexpr std::uint8_t BaudCode = 62;
inline constexpr std::uint8_t BusAddress = 63;
// The speed codes stored at BaudCode, in Bd.
inline constexpr unsigned SpeedOfCode[] = {600,   1200,  2400,   4800,   9600,   19200,
                                           38400, 57600, 115200, 230400, 460800, 691200};

// Calibration blocks: 64 bytes per input, 8 per range; the first seven hold the record.
inline constexpr int InputsPerCalibrationBlock = 4;
inline constexpr int BytesPerInput = 64;
inline constexpr int BytesPerRecord = 8;
inline constexpr int RecordBytesUsed = 7;

constexpr std::uint8_t CalibrationBlock(int input)
{
    return static_cast<std::uint8_t>(CalibrationBlockLow + input / InputsPerCalibrationBlock);
}
constexpr std::uint8_t CalibrationAddress(int input, int rangeCode)
{
    return static_cast<std::uint8_t>((input % InputsPerCalibrationBlock) * BytesPerInput +
                                     rangeCode * BytesPerRecord);
}

} // namespace kvsim::MemoryMap
