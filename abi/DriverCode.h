#pragma once

#include <cstdint>

// Result codes of the driver libraries (0..99), as the drivers give them and the tool reads them;
// the drivers' texts are in drivers/transport/DriverText.
namespace DriverCode {
inline constexpr std::int32_t Ok = 0;
inline constexpr std::int32_t DeviceNotFound = 1;
inline constexpr std::int32_t DeviceNotOpenable = 2;
inline constexpr std::int32_t DeviceBusy = 3;
inline constexpr std::int32_t Timeout = 4;
inline constexpr std::int32_t ChecksumError = 5;
inline constexpr std::int32_t ReplyMismatch = 6;
inline constexpr std::int32_t DeviceGone = 7;
inline constexpr std::int32_t InvalidParameter = 8;
inline constexpr std::int32_t UnsupportedSpeed = 9;
// The program uses 10 too, for an entry point that is not bound.
inline constexpr std::int32_t InvalidHandle = 10;
inline constexpr std::int32_t TooManyLinks = 11;
inline constexpr std::int32_t WriteFailed = 12;
inline constexpr std::int32_t ReadFailed = 13;
inline constexpr std::int32_t PortSetupFailed = 14;
inline constexpr std::int32_t InvalidIpAddress = 15;
inline constexpr std::int32_t NetworkError = 16;
inline constexpr std::int32_t UnknownCommand = 17;
inline constexpr std::int32_t ParameterRefused = 18;
inline constexpr std::int32_t ModuleFailure = 19;
inline constexpr std::int32_t NotSerialPort = 20;
inline constexpr std::int32_t ModuleBusy = 21;
inline constexpr std::int32_t DeviceMapUnusable = 22;
} // namespace DriverCode

// The module itself answered, refusing the request: it is there, whatever it refused.
inline bool IsModuleRefusal(std::int32_t code)
{
    return code == DriverCode::UnknownCommand || code == DriverCode::ParameterRefused ||
           code == DriverCode::ModuleFailure || code == DriverCode::ModuleBusy;
}

// Only a fault of the line is worth another attempt; the others would fail the same way again.
inline bool IsRetryable(std::int32_t code)
{
    return code == DriverCode::Timeout || code == DriverCode::ChecksumError ||
           code == DriverCode::ReplyMismatch;
}
