#include "drivers/transport/SerialPort.h"

#include "abi/DriverCode.h"
#include "abi/WireTime.h"
#include "drivers/transport/LineSetup.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Every speed is set as a number (LineSetup), so a speed without a B* constant works too.
constexpr std::int32_t Speeds[] = {600,    1200,   1800,   2400,   4800,   9600,   19200,  38400,  57600,
                                   115200, 230400, 460800, 500000, 576000, 691200, 921600, 1000000};

bool IsGoneError(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV;
}

// poll to the nanosecond: a wait of milliseconds would stretch the 1.75 ms silent interval of
// Modbus RTU to 2 ms.
int WaitFor(pollfd &waiting, const Deadline &deadline)
{
    const auto left = deadline.Remaining();
    const timespec timeout{static_cast<time_t>(left.count() / 1'000'000'000),
                           static_cast<long>(left.count() % 1'000'000'000)};
    return ppoll(&waiting, 1, &timeout, nullptr);
}

// A second open of the same device that blocks in read, for Read; -1 where the system cannot
// reopen it, and Read polls instead.
int OpenBlockingReader(int descriptor)
{
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    const int reader = ::open(self.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0)
        return -1;
    if (fcntl(reader, F_SETFL, 0) != 0) {
        ::close(reader);
        return -1;
    }
    return reader;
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
    return std::find(std::begin(Speeds), std::end(Speeds), baud) != std::end(Speeds);
}

int BitsPerCharacter(const SerialSettings &settings)
{
    return 1 + 8 + (settings.ParityMode == Parity::None ? 0 : 1) + (settings.TwoStopBits ? 2 : 1);
}

std::chrono::milliseconds TransmissionTime(std::size_t bytes, const SerialSettings &settings)
{
    return std::chrono::ceil<std::chrono::milliseconds>(LineTime(bytes, settings));
}

std::chrono::microseconds LineTime(std::size_t bytes, const SerialSettings &settings)
{
    return Wire::WireTime(bytes, static_cast<unsigned>(BitsPerCharacter(settings)),
                          static_cast<std::uint32_t>(settings.Baud));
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
    // Programs such as minicom hold a port by a lock file alone.
    if (TPortLockFile::Take(path, opened->lockFile_) == TPortLockFile::TTake::Held)
        return DriverCode::DeviceBusy;
    opened->blockingReader_ = OpenBlockingReader(descriptor);
    if (ioctl(descriptor, TIOCEXCL) != 0)
        return DriverCode::DeviceNotOpenable;
    if (const std::int32_t code = opened->Configure(SerialSettings{}); code != DriverCode::Ok)
        return code;
    port = std::move(opened);
    return DriverCode::Ok;
}

SerialPort::~SerialPort()
{
    if (blockingReader_ >= 0)
        ::close(blockingReader_);
    ioctl(descriptor_, TIOCNXCL);
    ::close(descriptor_);
}

std::int32_t SerialPort::Configure(const SerialSettings &settings)
{
    if (!IsSupportedSpeed(settings.Baud))
        return DriverCode::UnsupportedSpeed;
    const std::int32_t code = ApplyLineSetup(descriptor_, settings);
    if (code == DriverCode::UnsupportedSpeed) {
        // The device took another speed; the line stays as it was.
        ApplyLineSetup(descriptor_, settings_);
        return code;
    }
    if (code == DriverCode::Ok)
        settings_ = settings;
    return code;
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
        const int ready = WaitFor(waiting, deadline);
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
    std::uint8_t buffer[256];
    // One system call where a poll and a read take two. The read returns with the first bytes, or
    // empty after the line's read timer, and then the poll below waits out the rest.
    if (blockingReader_ >= 0 && deadline.Remaining() >= ReadTimer) {
        ssize_t count = 0;
        do
            count = ::read(blockingReader_, buffer, sizeof buffer);
        while (count < 0 && errno == EINTR);
        if (count > 0) {
            bytes.insert(bytes.end(), buffer, buffer + count);
            return DriverCode::Ok;
        }
        if (count < 0 && IsGoneError(errno))
            return DriverCode::DeviceGone;
    }
    for (;;) {
        pollfd waiting{descriptor_, POLLIN, 0};
        const int ready = WaitFor(waiting, deadline);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return DriverCode::ReadFailed;
        }
        if (ready == 0)
            return DriverCode::Timeout;
        if (waiting.revents & POLLIN) {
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
