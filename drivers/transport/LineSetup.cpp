#include "drivers/transport/LineSetup.h"

#include "abi/DriverCode.h"

// termios2 carries the speed as a number; it cannot share a unit with <termios.h>.
#include <asm/termbits.h>
#include <cerrno>
#include <cstdlib>
#include <sys/ioctl.h>

namespace {

std::int32_t SetupFailure()
{
    return errno == EIO || errno == ENXIO || errno == ENODEV ? DriverCode::DeviceGone
                                                             : DriverCode::PortSetupFailed;
}

} // namespace

std::int32_t ApplyLineSetup(int descriptor, const SerialSettings &settings)
{
    termios2 line{};
    if (::ioctl(descriptor, TCGETS2, &line) != 0)
        return SetupFailure();

    // What cfmakeraw does, and no software flow control either.
    line.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                           IXOFF | IXANY);
    line.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    line.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    line.c_cflag &=
        ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    line.c_cflag |= CS8 | CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT);
    if (settings.ParityMode == Parity::Even)
        line.c_cflag |= PARENB;
    else if (settings.ParityMode == Parity::Odd)
        line.c_cflag |= PARENB | PARODD;
    if (settings.TwoStopBits)
        line.c_cflag |= CSTOPB;
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = static_cast<cc_t>(ReadTimer.count() / 100);
    line.c_ispeed = static_cast<speed_t>(settings.Baud);
    line.c_ospeed = static_cast<speed_t>(settings.Baud);
    if (::ioctl(descriptor, TCSETS2, &line) != 0)
        return SetupFailure();

    // A UART driver answers a speed out of its range with another one, without an error.
    termios2 kept{};
    if (::ioctl(descriptor, TCGETS2, &kept) != 0)
        return SetupFailure();
    const long long difference = std::llabs(static_cast<long long>(kept.c_ospeed) - settings.Baud);
    if (difference * 50 > settings.Baud)
        return DriverCode::UnsupportedSpeed;
    return DriverCode::Ok;
}
