#pragma once

#include "devices/PortLockFile.h"
#include "drivers/transport/Deadline.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

enum class Parity { None, Even, Odd };

struct SerialSettings {
    std::int32_t Baud = 9600;
    Parity ParityMode = Parity::None;
    bool TwoStopBits = false;

    bool operator==(const SerialSettings &) const = default;
};

// True for the speeds a serial link accepts: 600 Bd to 1000000 Bd, 691200 Bd among them
// (docs/protocol.md).
bool IsSupportedSpeed(std::int32_t baud);

// The line's read timer (VTIME): a blocking read with nothing to read returns after it.
inline constexpr std::chrono::milliseconds ReadTimer{100};

// Bits one character takes on the line with these settings.
int BitsPerCharacter(const SerialSettings &settings);

// Time the bytes take on the line, rounded up to whole milliseconds.
std::chrono::milliseconds TransmissionTime(std::size_t bytes, const SerialSettings &settings);
// The same to the microsecond.
std::chrono::microseconds LineTime(std::size_t bytes, const SerialSettings &settings);

// A serial device in raw mode, 8 data bits, held exclusively (a lock that also holds for root,
// TIOCEXCL, and the lock file that other serial programs honour), never blocking. Every operation
// returns a driver code.
class SerialPort {
public:
    // Opens and sets 9600 Bd, no parity.
    static std::int32_t Open(const std::string &path, std::unique_ptr<SerialPort> &port);
    ~SerialPort();
    SerialPort(const SerialPort &) = delete;
    SerialPort &operator=(const SerialPort &) = delete;

    std::int32_t Configure(const SerialSettings &settings);
    const SerialSettings &Settings() const { return settings_; }

    // Drops what arrived and was not read, such as a late reply to an earlier request.
    std::int32_t FlushInput();
    std::int32_t Write(std::span<const std::uint8_t> bytes, const Deadline &deadline);
    // Waits until bytes arrive or the deadline passes; appends what arrived (Ok), or returns
    // Timeout, DeviceGone or ReadFailed.
    std::int32_t Read(std::vector<std::uint8_t> &bytes, const Deadline &deadline);

private:
    explicit SerialPort(int descriptor) : descriptor_(descriptor) {}

    int descriptor_;
    // The same device without O_NONBLOCK; its reads end after ReadTimer at the latest.
    int blockingReader_ = -1;
    SerialSettings settings_;
    TPortLockFile lockFile_;
};
