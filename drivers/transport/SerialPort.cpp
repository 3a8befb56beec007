#include "drivers/transport/SerialPort.h"

#include "drivers/transport/DriverCode.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct SpeedConstant {
    std::int32_t Baud;
    speed_t Constant;
};

constexpr SpeedConstant Speeds[] = {
    {600, B600},         {1200, B1200},   {1800, B1800},   {2400, B2400},   {4800, B4800},
    {9600, B9600},       {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
#ifdef B230400
    {230400, B230400},
#endif
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B500000
    {500000, B500000},
#endif
#ifdef B576000
    {576000, B576000},
#endif
#ifdef B921600
    {921600, B921600},
#endif
#ifdef B1000000
    {1000000, B1000000},
#endif
};

std::optional<speed_t> SpeedConstantOf(std::int32_t baud)
{
    for (const auto &speed : Speeds)
        if (speed.Baud == baud)
            return speed.Constant;
    return std::nullopt;
}

bool IsGoneError(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV;
}

std::int32_t OpenErrorCode(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
    case EIO: // a serial port without a UART behind it
        return DriverCode::DeviceNotFound;
    case EBUSY:
        return DriverCode::DeviceBusy;
    default:
        return DriverCode::DeviceNotOpenable;
    }
}

} // namespace

bool IsSupportedSpeed(std::int32_t baud)
{
    return SpeedConstantOf(baud).has_value();
}

int BitsPerCharacter(const SerialSettings &settings)
{
    return 1 + 8 + (settings.ParityMode == Parity::None ? 0 : 1) + (settings.TwoStopBits ? 2 : 1);
}

std::chrono::milliseconds TransmissionTime(std::size_t bytes, const SerialSettings &settings)
{
    const long long bits = static_cast<long long>(bytes) * BitsPerCharacter(settings);
    const long long baud = settings.Baud > 0 ? settings.Baud : 1;
    return std::chrono::milliseconds((bits * 1000 + baud - 1) / baud);
}

std::int32_t SerialPort::Open(const std::string &path, std::unique_ptr<SerialPort> &port)
{
    if (path.empty())
        return DriverCode::DeviceNotFound;
    const int descriptor = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return OpenErrorCode(errno);
    std::unique_ptr<SerialPort> opened(new SerialPort(descriptor));

    if (!isatty(descriptor))
        return DriverCode::NotSerialPort;
    // TIOCEXCL does not stop root; the lock does, for every program that takes it.
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? DriverCode::DeviceBusy : DriverCode::DeviceNotOpenable;
    if (ioctl(descriptor, TIOCEXCL) != 0)
        return DriverCode::DeviceNotOpenable;
    if (const std::int32_t code = opened->Configure(SerialSettings{}); code != DriverCode::Ok)
        return code;
    port = std::move(opened);
    return DriverCode::Ok;
}

SerialPort::~SerialPort()
{
    ioctl(descriptor_, TIOCNXCL);
    ::close(descriptor_);
}

std::int32_t SerialPort::Configure(const SerialSettings &settings)
{
    const auto speed = SpeedConstantOf(settings.Baud);
    if (!speed)
        return DriverCode::UnsupportedSpeed;
    termios attributes{};
    if (tcgetattr(descriptor_, &attributes) != 0)
        return IsGoneError(errno) ? DriverCode::DeviceGone : DriverCode::PortSetupFailed;

    cfmakeraw(&attributes);
    attributes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    attributes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    attributes.c_cflag |= CS8 | CLOCAL | CREAD;
    if (settings.ParityMode == Parity::Even)
        attributes.c_cflag |= PARENB;
    else if (settings.ParityMode == Parity::Odd)
        attributes.c_cflag |= PARENB | PARODD;
    if (settings.TwoStopBits)
        attributes.c_cflag |= CSTOPB;
    attributes.c_cc[VMIN] = 0;
    attributes.c_cc[VTIME] = 0;
    if (cfsetispeed(&attributes, *speed) != 0 || cfsetospeed(&attributes, *speed) != 0 ||
        tcsetattr(descriptor_, TCSANOW, &attributes) != 0)
        return IsGoneError(errno) ? DriverCode::DeviceGone : DriverCode::PortSetupFailed;
    settings_ = settings;
    return DriverCode::Ok;
}

std::int32_t SerialPort::FlushInput()
{
    if (tcflush(descriptor_, TCIFLUSH) != 0)
        return IsGoneError(errno) ? DriverCode::DeviceGone : DriverCode::ReadFailed;
    return DriverCode::Ok;
}

std::int32_t SerialPort::Write(std::span<const std::uint8_t> bytes, const Deadline &deadline)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN)
            return IsGoneError(errno) ? DriverCode::DeviceGone : DriverCode::WriteFailed;

        pollfd waiting{descriptor_, POLLOUT, 0};
        const int ready = poll(&waiting, 1, deadline.RemainingMs());
        if (ready < 0 && errno != EINTR)
            return DriverCode::WriteFailed;
        if (ready == 0)
            return DriverCode::WriteFailed;
        if (ready > 0 && (waiting.revents & (POLLHUP | POLLERR | POLLNVAL)))
            return DriverCode::DeviceGone;
    }
    return DriverCode::Ok;
}

std::int32_t SerialPort::Read(std::vector<std::uint8_t> &bytes, const Deadline &deadline)
{
    for (;;) {
        pollfd waiting{descriptor_, POLLIN, 0};
        const int ready = poll(&waiting, 1, deadline.RemainingMs());
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return DriverCode::ReadFailed;
        }
        if (ready == 0)
            return DriverCode::Timeout;
        if (waiting.revents & POLLIN) {
            std::uint8_t buffer[256];
            const ssize_t count = ::read(descriptor_, buffer, sizeof buffer);
            if (count > 0) {
                bytes.insert(bytes.end(), buffer, buffer + count);
                return DriverCode::Ok;
            }
            if (count == 0)
                return DriverCode::DeviceGone;
            if (IsGoneError(errno))
                return DriverCode::DeviceGone;
            if (errno != EAGAIN && errno != EINTR)
                return DriverCode::ReadFailed;
            if (deadline.Expired())
                return DriverCode::Timeout;
            continue;
        }
        if (waiting.revents & (POLLHUP | POLLERR | POLLNVAL))
            return DriverCode::DeviceGone;
    }
}
