#include "drivers/transport/ModbusSerialLink.h"

#include "drivers/protocol/Vexlink2Frame.h"
#include "drivers/transport/DriverCode.h"
#include "drivers/transport/RefusalCode.h"

#include <thread>

namespace {

constexpr std::size_t MessageFrameSize = 4 + KvMessageSize + 2;

Parity ParityOfCode(std::int32_t code)
{
    return code == 1 ? Parity::Even : code == 2 ? Parity::Odd : Parity::None;
}

} // namespace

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
    if (code == DriverCode::Ok)
        timeoutMs_ = settings.TimeoutMs;
    return code;
}

void ModbusSerialLink::WaitForSilentInterval() const
{
    std::this_thread::sleep_until(lastTraffic_ + SilentInterval(port_->Settings()));
}

std::int32_t ModbusSerialLink::Exchange(const KvMessage &request, KvMessage &reply)
{
    WaitForSilentInterval();
    if (const std::int32_t code = port_->FlushInput(); code != DriverCode::Ok)
        return code;
    receiver_.Clear();

    const auto frame = ModbusRtu::EncodeMessage(request);
    const auto requestTime = TransmissionTime(frame.size(), port_->Settings());
    const auto lineTime = requestTime + TransmissionTime(MessageFrameSize, port_->Settings());
    const Deadline deadline(lineTime + std::chrono::milliseconds(timeoutMs_));
    if (const std::int32_t code = port_->Write(frame, deadline); code != DriverCode::Ok)
        return code;
    lastTraffic_ = std::chrono::steady_clock::now() + requestTime;

    bool mismatch = false;
    std::vector<std::uint8_t> bytes;
    for (;;) {
        bytes.clear();
        const std::int32_t code = port_->Read(bytes, deadline);
        if (code == DriverCode::Timeout)
            break;
        if (code != DriverCode::Ok)
            return code;
        lastTraffic_ = std::chrono::steady_clock::now();
        for (const auto &received : receiver_.Feed(bytes)) {
            if (received.Slave != request.Address) {
                mismatch = true;
                continue;
            }
            if (received.Function == (ModbusRtu::FunctionCode | ModbusRtu::ExceptionFlag))
                return ModbusExceptionCode(received.ExceptionCode);
            const auto message = ModbusRtu::MessageOf(received);
            if (!message || !Vexlink2::ReplyMatches(request, *message)) {
                mismatch = true;
                continue;
            }
            reply = *message;
            return DriverCode::Ok;
        }
        if (deadline.Expired())
            break;
    }
    if (mismatch)
        return DriverCode::ReplyMismatch;
    return receiver_.ChecksumErrors() > 0 ? DriverCode::ChecksumError : DriverCode::Timeout;
}
