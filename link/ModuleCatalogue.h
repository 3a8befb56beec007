#pragma once

#include <cstdint>

// Command codes of the module.
namespace Command {
inline constexpr std::uint8_t ReadValue = 0;
inline constexpr std::uint8_t WriteValue = 1;
inline constexpr std::uint8_t ReadStatusRegister = 100;
inline constexpr std::uint8_t ClearStatusRegister = 101;
inline constexpr std::uint8_t ReadConfigByte = 102;
inline constexpr std::uint8_t WriteConfigByte = 103;
inline constexpr std::uint8_t Identify = 200;
} // namespace Command

// Parameters of commands 0 and 1.
namespace ValueParameter {
inline constexpr std::uint8_t FirstAnalogInput = 0; // 0..7: calibrated value of AINn
inline constexpr std::uint8_t FirstRawInput = 16;   // 16..23: raw reading of AINn
inline constexpr std::uint8_t DigitalWord = 64;     // the 32 digital inputs or outputs
} // namespace ValueParameter

// Parameters of command 200.
namespace IdentifyPart {
inline constexpr std::uint8_t TypeNameStart = 0;
inline constexpr std::uint8_t TypeNameEnd = 1;
inline constexpr std::uint8_t Version = 2;
inline constexpr int Count = 3;
inline constexpr int CharactersPerPart = 4;
} // namespace IdentifyPart

// Configuration memory blocks (the parameter of commands 102 and 103).
namespace MemoryBlock {
inline constexpr std::uint8_t Settings = 0;
inline constexpr std::uint8_t CalibrationLow = 30;  // AIN0..AIN3
inline constexpr std::uint8_t CalibrationHigh = 31; // AIN4..AIN7
} // namespace MemoryBlock

// Addresses in block 0.
namespace SettingsAddress {
inline constexpr std::uint8_t FirstAinRange = 0;  // + input 0..7
inline constexpr std::uint8_t DigitalGroups = 32; // byte j of the masks at 32 + 3j ...
inline constexpr std::uint8_t DoutInitialOffset = 0;
inline constexpr std::uint8_t DinNegationOffset = 1;
inline constexpr std::uint8_t DoutNegationOffset = 2;
inline constexpr std::uint8_t BaudCode = 62;
inline constexpr std::uint8_t Address = 63;

constexpr std::uint8_t AinRange(int input)
{
    return static_cast<std::uint8_t>(FirstAinRange + input);
}
constexpr std::uint8_t DoutInitial(int byte)
{
    return static_cast<std::uint8_t>(DigitalGroups + 3 * byte + DoutInitialOffset);
}
constexpr std::uint8_t DinNegation(int byte)
{
    return static_cast<std::uint8_t>(DigitalGroups + 3 * byte + DinNegationOffset);
}
constexpr std::uint8_t DoutNegation(int byte)
{
    return static_cast<std::uint8_t>(DigitalGroups + 3 * byte + DoutNegationOffset);
}
} // namespace SettingsAddress

// Calibration records: 8 bytes per input and range, 64 bytes per input, four inputs per block.
namespace CalibrationLayout {
inline constexpr int RecordSize = 8;
inline constexpr int WrittenBytes = 7;
inline constexpr int BytesPerInput = 64;
inline constexpr int InputsPerBlock = 4;

constexpr std::uint8_t Block(int input)
{
    return static_cast<std::uint8_t>(MemoryBlock::CalibrationLow + input / InputsPerBlock);
}
constexpr std::uint8_t BaseAddress(int input, int rangeCode)
{
    return static_cast<std::uint8_t>((input % InputsPerBlock) * BytesPerInput + rangeCode * RecordSize);
}
} // namespace CalibrationLayout

// Range codes of the analog inputs.
namespace RangeCode {
inline constexpr std::uint8_t Volts10 = 0;
inline constexpr std::uint8_t Volts5 = 1;
inline constexpr std::uint8_t Volts2 = 2;
inline constexpr std::uint8_t Volts1 = 3;
inline constexpr std::uint8_t MilliAmps20 = 4;
inline constexpr int Count = 5;
// As the windows name them, by code.
inline constexpr const char *Names[Count] = {"0 - 10V", "0 - 5V", "0 - 2V", "0 - 1V", "0 - 20mA"};
} // namespace RangeCode

inline constexpr int AnalogInputCount = 8;
inline constexpr int DigitalChannelCount = 32;
inline constexpr int SpeedCodeCount = 12; // 600 .. 691200 Bd
