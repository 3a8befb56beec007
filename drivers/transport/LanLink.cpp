/*
 * Performs one exchange with the LAN converter: it sends a numbered request once, then reads
 * datagrams until one answers it or the time runs out. The sequence number picks out the
 * candidates, and ReplyMatches then compares their content with the request. Datagrams that are
 * damaged or do not match do not end the wait; they only decide which code is returned when no
 * answer comes.
 */
#include "drivers/transport/LanLink.h"

#include "abi/DriverCode.h"
#include "drivers/protocol/LanDatagram.h"
#include "drivers/protocol/RefusalOnWire.h"

#include <chrono>
#include <vector>

LanLink::LanLink(std::unique_ptr<UdpEndpoint> endpoint, int timeoutMs, std::uint16_t firstSequence)
    : endpoint_(std::move(endpoint)), timeoutMs_(timeoutMs), sequence_(firstSequence)
{
}

std::int32_t LanLink::Configure(const LinkSettings &)
{
    return DriverCode::Ok;
}

std::int32_t LanLink::Exchange(const KvMessage &request, KvMessage &reply)
{
    // Late replies still queued are read and dropped in the wait: their sequence is an earlier one.
    const std::uint16_t sequence = ++sequence_;
    if (const std::int32_t code = endpoint_->Send(LanDatagram::EncodeRequest(sequence, request));
        code != DriverCode::Ok)
        return code;

    // One deadline covers the whole wait, so a stream of stray datagrams cannot prolong it.
    const Deadline deadline{std::chrono::milliseconds(timeoutMs_)};
    bool mismatch = false;
    bool damaged = false;
    std::vector<std::uint8_t> datagram;
    for (;;) {
        const std::int32_t code = endpoint_->Receive(datagram, deadline);
        if (code == DriverCode::Timeout)
            break;
        if (code != DriverCode::Ok)
            return code;
        const auto decoded = LanDatagram::Decode(datagram);
        if (!decoded) {
            // The real reply may still follow a damaged datagram.
            damaged = true;
        } else if (decoded->Sequence == sequence && (decoded->IsReply || decoded->IsRefusal)) {
            if (!ReplyMatches(request, decoded->Message)) {
                mismatch = true;
            } else if (decoded->IsRefusal) {
                // A refusal carries its reason in the status byte, and it ends the wait like a
                // reply.
                return RefusalReasonCode(decoded->Message.Status);
            } else {
                reply = decoded->Message;
                return DriverCode::Ok;
            }
        }
        // Anything else is a late reply to an earlier request, or our own request reflected.
        if (deadline.Expired())
            break;
    }
    // A mismatch outranks damage, and either tells more than a plain timeout.
    if (mismatch)
        return DriverCode::ReplyMismatch;
    return damaged ? DriverCode::ChecksumError : DriverCode::Timeout;
}
