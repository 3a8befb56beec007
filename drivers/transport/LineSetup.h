#pragma once

#include "drivers/transport/SerialPort.h"

#include <cstdint>

// Puts a terminal into raw mode: 8 data bits, no flow control, the parity and stop bits given,
// and the speed as a number (termios2 with BOTHER), so that a speed without a B* constant such as
// 691200 Bd can be set too. The speed is read back: a device that does not keep it within 2 %
// gives UnsupportedSpeed. Returns a driver code.
std::int32_t ApplyLineSetup(int descriptor, const SerialSettings &settings);
