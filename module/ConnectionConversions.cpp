/*
 * Converts the selections of the connection dialog into line speed, reply timeout and driver
 * parity, and a line speed back into its code. Input outside the known values falls back to a
 * default instead of reporting an error.
 */
#include "module/ConnectionConversions.h"

#include "module/SpeedList.h"

namespace {
constexpr int DefaultSpeedCode = 4;
constexpr std::int32_t SlowSpeedTimeoutMs = 1000;
constexpr std::int32_t TimeoutMs = 500;
constexpr int SlowSpeedCodes = 2;
} // namespace

std::int32_t SpeedCodeToBaud(int speedCode)
{
    if (speedCode < 0 || speedCode >= ConnectionSpeedCount) {
        return SpeedListBaud[DefaultSpeedCode];
    }
    return SpeedListBaud[static_cast<std::size_t>(speedCode)];
}

std::int32_t SpeedCodeToTimeout(int speedCode)
{
    // Codes 0 and 1 get 1000 ms. Codes out of range get 500 ms, which matches the default speed
    // that SpeedCodeToBaud returns for them.
    return speedCode >= 0 && speedCode < SlowSpeedCodes ? SlowSpeedTimeoutMs : TimeoutMs;
}

int BaudToSpeedCode(std::uint32_t baud)
{
    for (int code = 0; code < ConnectionSpeedCount; ++code) {
        if (static_cast<std::uint32_t>(SpeedListBaud[static_cast<std::size_t>(code)]) == baud) {
            return code;
        }
    }
    return DefaultSpeedCode;
}

std::int32_t ParityCodeToDriver(int paritySelection)
{
    switch (paritySelection) {
    case 1:
        return 2;
    case 2:
        return 0;
    default:
        // Selection 0 takes this path together with unknown values.
        return 1;
    }
}
