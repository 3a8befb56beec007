#include "drivers/transport/ModbusSerialLink.h"

#include "drivers/transport/DriverCode.h"
#include "drivers/transport/RefusalCode.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t MessageFrameSize = 4 + KvMessageSize + 2;

// Bytes that no station takes for a frame (function 0, a wrong CRC). Written before a request
// while the driver does not know whether the line echoes: on a line that does, they come back
// ahead of everything else.
constexpr std::array<std::uint8_t, 4> EchoProbe{0x00, 0x00, 0xE1, 0x1E};

Parity ParityOfCode(std::int32_t code)
{
    return code == 1 ? Parity::Even : code == 2 ? Parity::Odd : Parity::None;
}

} // namespace

// Spots the probe in the bytes that come in, however they are split into reads.
class ProbeWatch {
public:
    bool Push(std::uint8_t byte)
    {
        std::rotate(last_.begin(), last_.begin() + 1, last_.end());
        last_.back() = byte;
        return last_ == EchoProbe;
    }

private:
    std::array<std::uint8_t, EchoProbe.size()> last_{0xFF, 0xFF, 0xFF, 0xFF};
};

std::chrono::microseconds SilentInterval(const SerialSettings &settings)
{
    if (settings.Baud > 19200)
        return std::chrono::microseconds(1750);
    const long long bits = 7LL * BitsPerCharacter(settings); // 3.5 characters, doubled
    return std::chrono::microseconds((bits * 1'000'000 + 2LL * settings.Baud - 1) / (2LL * settings.Baud));
}

ModbusSerialLink::ModbusSerialLink(std::unique_ptr<SerialPort> port) : port_(std::move(port)) {}

std::int32_t ModbusSerialLink::Configure(const LinkSettings &settings)
{
    const Parity parity = ParityOfCode(settings.ParityCode);
    // RTU keeps 11 bits per character: without parity the second stop bit takes its place.
    const std::int32_t code = port_->Configure({settings.Baud, parity, parity == Parity::None});
    if (code == DriverCode::Ok) {
        timeoutMs_ = settings.TimeoutMs;
        echoes_.reset();
    }
    return code;
}

// RTU frames are parted by 3.5 characters of silence. The driver listens for it rather than
// sleeping through it, so that a late reply still coming in is read and dropped before the next
// request goes out. A line that never falls silent holds a request back for one reply timeout.
// After the echo probe nothing is flushed: its echo may still be on the way.
std::int32_t ModbusSerialLink::AwaitSilence(ProbeWatch *watch)
{
    if (watch == nullptr) {
        if (const std::int32_t code = port_->FlushInput(); code != DriverCode::Ok)
            return code;
    }
    const Deadline giveUp(std::chrono::milliseconds{timeoutMs_});
    std::vector<std::uint8_t> dropped;
    for (;;) {
        const auto silentFrom = lastTraffic_ + SilentInterval(port_->Settings());
        if (Clock::now() >= silentFrom || giveUp.Expired())
            return DriverCode::Ok;
        dropped.clear();
        const std::int32_t code = port_->Read(dropped, Deadline(silentFrom));
        if (code == DriverCode::Timeout)
            return DriverCode::Ok;
        if (code != DriverCode::Ok)
            return code;
        lastTraffic_ = Clock::now();
        for (const std::uint8_t byte : dropped) {
            if (watch != nullptr && watch->Push(byte))
                echoes_ = true;
        }
    }
}

// The echo of a request is a copy of it, and so is the reply of a module that repeats its request
// (a write), so a copy by itself tells nothing. Whether the line echoes is learnt from the order
// of what comes in after the probe: the probe's echo before anything else, or an answer with no
// probe before it.
std::int32_t ModbusSerialLink::Exchange(const KvMessage &request, KvMessage &reply)
{
    if (const std::int32_t code = AwaitSilence(nullptr); code != DriverCode::Ok)
        return code;
    ProbeWatch watch;
    if (!echoes_) {
        const auto probeTime = LineTime(EchoProbe.size(), port_->Settings());
        const Deadline probeDeadline(Clock::now() + probeTime + std::chrono::milliseconds(timeoutMs_));
        if (const std::int32_t code = port_->Write(EchoProbe, probeDeadline); code != DriverCode::Ok)
            return code;
        lastTraffic_ = Clock::now() + probeTime;
        if (const std::int32_t code = AwaitSilence(&watch); code != DriverCode::Ok)
            return code;
    }
    receiver_.Clear();

    const auto frame = ModbusRtu::EncodeMessage(request);
    const auto requestTime = TransmissionTime(frame.size(), port_->Settings());
    const auto lineTime = requestTime + TransmissionTime(MessageFrameSize, port_->Settings());
    const Deadline deadline(lineTime + std::chrono::milliseconds(timeoutMs_));
    if (const std::int32_t code = port_->Write(frame, deadline); code != DriverCode::Ok)
        return code;
    lastTraffic_ = Clock::now() + requestTime;

    bool mismatch = false;
    bool echoSkipped = false;
    // What a frame means for the exchange: a result code, or nothing to wait on.
    const auto consider = [&](const ModbusRtu::ParsedFrame &received) -> std::optional<std::int32_t> {
        const auto message = ModbusRtu::MessageOf(received);
        if (echoes_.value_or(false) && !echoSkipped && message && received.Slave == request.Address &&
            *message == request) {
            echoSkipped = true;
            return std::nullopt;
        }
        if (received.Slave != request.Address) {
            mismatch = true;
            return std::nullopt;
        }
        if (received.Function == (ModbusRtu::FunctionCode | ModbusRtu::ExceptionFlag)) {
            echoes_ = echoes_.value_or(false);
            return ModbusExceptionCode(received.ExceptionCode);
        }
        if (!message || !ModbusRtu::ReplyMatches(request, *message)) {
            mismatch = true;
            return std::nullopt;
        }
        echoes_ = echoes_.value_or(false);
        reply = *message;
        return DriverCode::Ok;
    };

    std::vector<std::uint8_t> bytes;
    for (;;) {
        bytes.clear();
        const std::int32_t code = port_->Read(bytes, deadline);
        if (code == DriverCode::Timeout)
            break;
        if (code != DriverCode::Ok)
            return code;
        lastTraffic_ = Clock::now();
        // While the echo is not known, byte by byte: the order of probe and frames decides.
        const std::size_t step = echoes_ ? bytes.size() : 1;
        for (std::size_t offset = 0; offset < bytes.size(); offset += step) {
            const auto piece = std::span(bytes).subspan(offset, step);
            if (!echoes_ && watch.Push(piece.front()))
                echoes_ = true;
            for (const auto &received : receiver_.Feed(piece)) {
                if (const auto result = consider(received))
                    return *result;
            }
        }
        if (deadline.Expired())
            break;
    }
    if (mismatch)
        return DriverCode::ReplyMismatch;
    return receiver_.ChecksumErrors() > 0 ? DriverCode::ChecksumError : DriverCode::Timeout;
}
