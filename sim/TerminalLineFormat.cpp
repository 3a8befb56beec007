#include "sim/TerminalLineFormat.h"

// termios2 carries the speed as a number; it cannot share a unit with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace kvsim {

std::optional<LineFormat> ReadTerminalLineFormat(int fd)
{
    termios2 settings{};
    if (::ioctl(fd, TCGETS2, &settings) != 0)
        return std::nullopt;
    unsigned dataBits = 8;
    switch (settings.c_cflag & CSIZE) {
    case CS5:
        dataBits = 5;
        break;
    case CS6:
        dataBits = 6;
        break;
    case CS7:
        dataBits = 7;
        break;
    default:
        break;
    }
    const unsigned parityBits = (settings.c_cflag & PARENB) ? 1 : 0;
    const unsigned stopBits = (settings.c_cflag & CSTOPB) ? 2 : 1;
    return LineFormat{settings.c_ospeed, 1 + dataBits + parityBits + stopBits};
}

} // namespace kvsim
