/*
 * Fits the Vexlink-2 receiver and encoders to the interface of the serial framings. Bytes go in
 * through Feed, which returns the requests completed by them; each request carries its sequence
 * number on to EncodeAnswer, which puts it into the reply or refusal.
 */
#include "drivers/protocol/RefusalOnWire.h"
#include "drivers/protocol/Vexlink2Frame.h"
#include "sim/SerialFraming.h"

namespace kvsim {

namespace {

class Vexlink2Framing final : public SerialFraming {
public:
    const std::vector<SerialRequest> &Feed(std::span<const std::uint8_t> bytes) override
    {
        // The returned reference is to this member, so the next call of Feed replaces the requests
        // of the last one.
        requests_.clear();
        for (const Vexlink2::DecodedFrame &frame : receiver_.Feed(bytes)) {
            // Frames of other kinds, such as replies, are dropped here.
            if (frame.Kind == Vexlink2::FrameKind::Request)
                requests_.push_back({frame.Message, 0, frame.Sequence});
        }
        return requests_;
    }

    void Reset() override { receiver_.Clear(); }

    std::vector<std::uint8_t> EncodeAnswer(const SerialRequest &request,
                                           const ModuleAnswer &answer) const override
    {
        const Vexlink2::Frame frame =
            answer.Refused == Refusal::None
                ? Vexlink2::EncodeReply(answer.Reply, request.Sequence)
                : Vexlink2::EncodeRefusal(answer.Reply, Vexlink2ReasonOf(answer.Refused), request.Sequence);
        return {frame.begin(), frame.end()};
    }

    // Yields no bytes, whatever the arguments.
    std::vector<std::uint8_t> EncodeException(std::uint8_t, std::uint8_t) const override { return {}; }

    std::size_t RequestSize() const override { return Vexlink2::FrameSize; }

private:
    Vexlink2::Receiver receiver_;
    std::vector<SerialRequest> requests_;
};

} // namespace

std::unique_ptr<SerialFraming> MakeVexlink2Framing()
{
    return std::make_unique<Vexlink2Framing>();
}

} // namespace kvsim
