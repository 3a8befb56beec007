#include "drivers/transport/ModbusSerialLink.h"

#include "abi/DriverCode.h"
#include "abi/WireTime.h"
#include "drivers/protocol/RefusalOnWire.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t MessageFrameSize = 4 + KvMessageSize + 2;
static_assert(MessageFrameSize == Wire::ModbusFrameBytes);

// Bytes that no station takes for a frame (function 0, a wrong CRC). Written before a request
// while the driver does not know whether the line echoes: on a line that does, they come back
// ahead of everything else.
constexpr std::array<std::uint8_t, 4> EchoProbe{0x00, 0x00, 0xE1, 0x1E};

Parity ParityOfCode(std::int32_t code)
{
    return code == 1 ? Parity::Even : code == 2 ? Parity::Odd : Parity::None;
}

} // namespace

// Spots the probe in the bytes that come in, however they are split into reads, and counts
// them: on a line that echoes, something always comes back before a module's answer.
struct ProbeListening {
    bool Push(std::uint8_t byte)
    {
        ++Heard;
        std::rotate(last.begin(), last.begin() + 1, last.end());
        last.back() = byte;
        return last == EchoProbe;
    }

    std::size_t Heard = 0;

private:
    std::array<std::uint8_t, EchoProbe.size()> last{0xFF, 0xFF, 0xFF, 0xFF};
};

std::chrono::microseconds SilentInterval(const SerialSettings &settings)
{
    return Wire::ModbusSilence(static_cast<unsigned>(BitsPerCharacter(settings)),
                               static_cast<std::uint32_t>(settings.Baud));
}

ModbusSerialLink::ModbusSerialLink(std::unique_ptr<SerialPort> port) : port_(std::move(port)) {}

std::int32_t ModbusSerialLink::Configure(const LinkSettings &settings)
{
    const Parity parity = ParityOfCode(settings.ParityCode);
    // RTU keeps 11 bits per character: without parity the second stop bit takes its place.
    const SerialSettings line{settings.Baud, parity, parity == Parity::None};
    const bool sameLine = line == port_->Settings();
    const std::int32_t code = port_->Configure(line);
    if (code != DriverCode::Ok)
        return code;
    timeoutMs_ = settings.TimeoutMs;
    // Another speed or parity may be carried by other equipment and reach other modules; a new
    // timeout or count of attempts changes neither.
    if (!sameLine) {
        echo_ = LineEcho::Unknown;
        memoryEcho_.Reset();
    }
    return code;
}

// RTU frames are parted by 3.5 characters of silence. The driver listens for it rather than
// sleeping through it, so that a late reply still coming in is read and dropped before the next
// request goes out. A line that never falls silent holds a request back until the hold ends.
// After the echo probe nothing is flushed: its echo may still be on the way.
std::int32_t ModbusSerialLink::AwaitSilence(const Deadline &hold, ProbeListening *listening)
{
    if (listening == nullptr) {
        if (const std::int32_t code = port_->FlushInput(); code != DriverCode::Ok)
            return code;
    }
    std::vector<std::uint8_t> dropped;
    for (;;) {
        const auto silentFrom = lastTraffic_ + SilentInterval(port_->Settings());
        if (Clock::now() >= silentFrom || hold.Expired())
            return DriverCode::Ok;
        dropped.clear();
        const std::int32_t code =
            port_->Read(dropped, Deadline(std::min(silentFrom, Clock::now() + hold.Remaining())));
        if (code == DriverCode::Timeout)
            continue;
        if (code != DriverCode::Ok)
            return code;
        lastTraffic_ = Clock::now();
        for (const std::uint8_t byte : dropped) {
            if (listening != nullptr && listening->Push(byte))
                echo_ = LineEcho::Present;
        }
    }
}

std::int32_t ModbusSerialLink::Accept(const KvMessage &request, const KvMessage &answer, KvMessage &reply)
{
    memoryEcho_.Learn(request, answer);
    reply = answer;
    return DriverCode::Ok;
}

// The echo of a request is a copy of it, and so is the reply of a module that repeats its request
// (a write), so a copy by itself tells little. What comes in is weighed by its order, never by its
// timing (docs/protocol.md, Echo): a line that echoes shows the request before any answer.
std::int32_t ModbusSerialLink::Exchange(const KvMessage &request, KvMessage &reply)
{
    // The silent interval and the probe hold the request back one reply timeout at most.
    const Deadline hold(std::chrono::milliseconds{timeoutMs_});
    if (const std::int32_t code = AwaitSilence(hold, nullptr); code != DriverCode::Ok)
        return code;
    const bool probing = echo_ == LineEcho::Unknown;
    ProbeListening listening;
    if (probing) {
        const auto probeTime = LineTime(EchoProbe.size(), port_->Settings());
        const Deadline probeDeadline(Clock::now() + probeTime + std::chrono::milliseconds(timeoutMs_));
        if (const std::int32_t code = port_->Write(EchoProbe, probeDeadline); code != DriverCode::Ok)
            return code;
        lastTraffic_ = Clock::now() + probeTime;
        if (const std::int32_t code = AwaitSilence(hold, &listening); code != DriverCode::Ok)
            return code;
    }
    const std::size_t heardBeforeRequest = listening.Heard;
    receiver_.Clear();

    const auto frame = ModbusRtu::EncodeMessage(request);
    const auto requestTime = LineTime(frame.size(), port_->Settings());
    const auto lineTime = requestTime + LineTime(MessageFrameSize, port_->Settings());
    const Deadline deadline(Clock::now() + lineTime + std::chrono::milliseconds(timeoutMs_));
    if (const std::int32_t code = port_->Write(frame, deadline); code != DriverCode::Ok)
        return code;
    lastTraffic_ = Clock::now() + requestTime;

    std::size_t fed = 0;     // bytes of this exchange given to the receiver
    bool copySeen = false;   // a copy of the request came: its echo, or a reply that repeats it
    bool mismatch = false;   // a frame from another slave, or answering another request
    bool turnedAway = false; // a reply that the module's own habit marks as late
    // What a frame means for the exchange: a result code, or nothing to wait on.
    const auto consider = [&](const ModbusRtu::ParsedFrame &received) -> std::optional<std::int32_t> {
        // Nothing came before it since the probe: on a line that echoes, the request would have.
        const bool first = heardBeforeRequest == 0 && fed == received.Length;
        const auto message = ModbusRtu::MessageOf(received);
        const bool exception = received.Function == (ModbusRtu::FunctionCode | ModbusRtu::ExceptionFlag);
        if (received.Slave != request.Address ||
            (!exception && (!message || !ReplyMatches(request, *message)))) {
            mismatch = true;
            return std::nullopt;
        }
        if (!exception && *message == request && !copySeen) {
            copySeen = true;
            // Only where the line is known not to echo is a copy the reply; elsewhere it is the
            // echo, or may be, and only what follows it can answer.
            if (echo_ == LineEcho::Absent)
                return Accept(request, *message, reply);
            return std::nullopt;
        }
        // An answer behind a copy: that copy was the echo.
        if (copySeen) {
            echo_ = LineEcho::Present;
        } else if (first) {
            // No echo came before the answer: the line has none, or what was learnt is in doubt.
            echo_ = echo_ == LineEcho::Present ? LineEcho::Unknown : LineEcho::Absent;
        }
        if (exception)
            return ModbusExceptionCode(received.ExceptionCode);
        if (!memoryEcho_.Admits(request, *message)) {
            turnedAway = true;
            return std::nullopt;
        }
        return Accept(request, *message, reply);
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
        // Byte by byte: what came before each frame decides.
        for (const std::uint8_t byte : bytes) {
            if (probing && listening.Push(byte))
                echo_ = LineEcho::Present;
            ++fed;
            for (const auto &received : receiver_.Feed(std::span(&byte, 1))) {
                if (const auto result = consider(received))
                    return *result;
            }
        }
        if (deadline.Expired())
            break;
    }
    // Not even the request came back: the line does not echo.
    if (probing && heardBeforeRequest == 0 && fed == 0 && echo_ == LineEcho::Unknown)
        echo_ = LineEcho::Absent;
    if (turnedAway) {
        memoryEcho_.Forget(request);
        return DriverCode::ReplyMismatch;
    }
    if (mismatch)
        return DriverCode::ReplyMismatch;
    return receiver_.ChecksumErrors() > 0 ? DriverCode::ChecksumError : DriverCode::Timeout;
}
