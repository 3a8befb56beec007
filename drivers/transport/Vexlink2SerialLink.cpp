#include "drivers/transport/Vexlink2SerialLink.h"

#include "abi/DriverCode.h"
#include "abi/WireTime.h"
#include "drivers/protocol/RefusalOnWire.h"

static_assert(Vexlink2::FrameSize == Wire::Vexlink2FrameBytes);

Vexlink2SerialLink::Vexlink2SerialLink(std::unique_ptr<SerialPort> port, std::uint8_t firstSequence)
    : port_(std::move(port)), sequence_(firstSequence)
{
}

std::int32_t Vexlink2SerialLink::Configure(const LinkSettings &settings)
{
    const std::int32_t code = port_->Configure({settings.Baud, Parity::None, false});
    if (code == DriverCode::Ok)
        timeoutMs_ = settings.TimeoutMs;
    return code;
}

std::int32_t Vexlink2SerialLink::Exchange(const KvMessage &request, KvMessage &reply)
{
    // No flush: what came in since the last exchange is read with the reply and dropped by its
    // sequence number, one system call less per exchange.
    receiver_.Clear();

    const std::uint8_t sequence = ++sequence_;
    const Vexlink2::Frame frame = Vexlink2::EncodeRequest(request, sequence);
    const auto lineTime = TransmissionTime(2 * Vexlink2::FrameSize, port_->Settings());
    const Deadline deadline(lineTime + std::chrono::milliseconds(timeoutMs_));
    if (const std::int32_t code = port_->Write(frame, deadline); code != DriverCode::Ok)
        return code;

    bool mismatch = false;
    for (;;) {
        received_.clear();
        const std::int32_t code = port_->Read(received_, deadline);
        if (code == DriverCode::Timeout)
            break;
        if (code != DriverCode::Ok)
            return code;
        for (const auto &received : receiver_.Feed(received_)) {
            // A line that echoes shows us our own request; a reply of another sequence number is a
            // late reply to an earlier request.
            if (received.Kind == Vexlink2::FrameKind::Request || received.Sequence != sequence)
                continue;
            if (!ReplyMatches(request, received.Message)) {
                mismatch = true;
                continue;
            }
            if (received.Kind == Vexlink2::FrameKind::Refusal)
                return RefusalReasonCode(received.Message.Status);
            reply = received.Message;
            return DriverCode::Ok;
        }
        if (deadline.Expired())
            break;
    }
    if (mismatch)
        return DriverCode::ReplyMismatch;
    return receiver_.ChecksumErrors() > 0 ? DriverCode::ChecksumError : DriverCode::Timeout;
}
