#pragma once

#include <array>
#include <cstdint>

// Bus speeds by speed code. The connection dialog offers the first nine; a module's
// configuration may hold any of the twelve.
inline constexpr std::array<std::int32_t, 12> SpeedListBaud{600,   1200,  2400,   4800,   9600,   19200,
                                                            38400, 57600, 115200, 230400, 460800, 691200};
inline constexpr int ConnectionSpeedCount = 9;
