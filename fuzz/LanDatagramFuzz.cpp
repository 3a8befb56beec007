// The LAN converter's datagram check against any datagram: what it accepts encodes again to the
// same bytes, and any sequence number and message survive the way out and back.
#include "drivers/protocol/LanDatagram.h"
#include "fuzz/FuzzExpect.h"

#include <algorithm>
#include <optional>

namespace {

// The datagram that carries this content. A refusal is encoded only with a known reason and zero
// data, so other refusals have no encoding of their own.
std::optional<std::vector<std::uint8_t>> EncodedAgain(const LanDatagram::Decoded &decoded)
{
    const auto &message = decoded.Message;
    if (decoded.IsReply)
        return LanDatagram::EncodeReply(decoded.Sequence, message);
    if (!decoded.IsRefusal)
        return LanDatagram::EncodeRequest(decoded.Sequence, message);
    const bool knownReason = message.Status >= 1 && message.Status <= 3;
    if (!knownReason || message.Data != decltype(message.Data){})
        return std::nullopt;
    return LanDatagram::EncodeRefusal(decoded.Sequence, message,
                                      static_cast<Vexlink2::RefusalReason>(message.Status));
}

void CheckDecode(std::span<const std::uint8_t> datagram)
{
    const auto decoded = LanDatagram::Decode(datagram);
    if (!decoded)
        return;
    FUZZ_EXPECT(datagram.size() == LanDatagram::Size);
    FUZZ_EXPECT(!(decoded->IsReply && decoded->IsRefusal));
    if (const auto again = EncodedAgain(*decoded))
        FUZZ_EXPECT(std::ranges::equal(*again, datagram));
}

// The input's first bytes as a sequence number, a message and the kind of datagram to send.
void CheckEncode(std::span<const std::uint8_t> input)
{
    if (input.size() < 2 + KvMessageSize + 1)
        return;
    LanDatagram::Decoded sent;
    sent.Sequence = static_cast<std::uint16_t>(input[0] << 8 | input[1]);
    sent.Message = FromBytes(input.data() + 2);
    const std::uint8_t kind = input[2 + KvMessageSize] % 3;
    sent.IsReply = kind == 1;
    sent.IsRefusal = kind == 2;
    if (sent.IsRefusal) {
        sent.Message.Status = static_cast<std::uint8_t>(1 + input[2 + KvMessageSize] / 3 % 3);
        sent.Message.Data = {};
    }
    const auto datagram = EncodedAgain(sent);
    FUZZ_EXPECT(datagram && datagram->size() == LanDatagram::Size);
    const auto received = LanDatagram::Decode(*datagram);
    FUZZ_EXPECT(received && received->Sequence == sent.Sequence && received->IsReply == sent.IsReply &&
                received->IsRefusal == sent.IsRefusal && received->Message == sent.Message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span input(data, size);
    CheckDecode(input);
    CheckEncode(input);
    return 0;
}
