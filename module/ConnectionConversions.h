#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Speed code (position in the connection dialog's speed list) to Bd; unknown codes give 9600.
std::int32_t SpeedCodeToBaud(int speedCode);
// Reply timeout in ms for a speed code: the two slowest speeds need longer.
std::int32_t SpeedCodeToTimeout(int speedCode);
// Inverse of SpeedCodeToBaud for its nine rates; any other rate gives code 4 (9600 Bd).
int BaudToSpeedCode(std::uint32_t baud);
// Parity selection (0 even, 1 odd, 2 none) to the driver's code (0 none, 1 even, 2 odd);
// anything else is taken as even.
std::int32_t ParityCodeToDriver(int paritySelection);
// The parity selection a user names: "even"/"sudá", "odd"/"lichá", "none"/"žádná" or 0..2.
std::optional<std::uint8_t> ParitySelectionOfName(const std::string &name);
