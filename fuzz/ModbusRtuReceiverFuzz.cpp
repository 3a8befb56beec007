// The Modbus RTU receiver against any byte stream cut into any pieces: each frame it reports has a
// good CRC, encodes again to the very bytes it came from, and lies in the stream in order. How a
// stream is cut may change what it finds (a byte that announces a long frame waits for more only
// while nothing complete follows it), so the pieces are not compared with the whole. Whatever the
// stream left half done, the receiver finds the next frame that follows a run of zero bytes.
#include "drivers/protocol/ModbusRtuFrame.h"
#include "fuzz/FuzzExpect.h"
#include "fuzz/StreamPieces.h"

#include <algorithm>

namespace {

constexpr std::size_t LongestFrame = 4 + ModbusRtu::MaxPayload + 2;
const KvMessage Probe{1, 0x10, 0, 0, {1, 2, 3, 4}};

std::vector<std::uint8_t> EncodedAgain(const ModbusRtu::ParsedFrame &frame)
{
    if (frame.Function == ModbusRtu::FunctionCode)
        return ModbusRtu::EncodeFunction69(frame.Slave, frame.Payload);
    return ModbusRtu::EncodeException(frame.Slave, frame.ExceptionCode);
}

// True when each frame is complete and its bytes follow the previous frame's in the stream.
bool FramesLieInStream(std::span<const std::uint8_t> stream,
                       const std::vector<ModbusRtu::ParsedFrame> &frames)
{
    auto position = stream.begin();
    for (const auto &frame : frames) {
        const auto bytes = EncodedAgain(frame);
        if (frame.Status != ModbusRtu::ParseStatus::Complete || frame.Length != bytes.size())
            return false;
        position = std::search(position, stream.end(), bytes.begin(), bytes.end());
        if (position == stream.end())
            return false;
        position += static_cast<std::ptrdiff_t>(bytes.size());
    }
    return true;
}

// A module message carried in a frame whose slave is the message's address encodes to that frame.
bool MessageEncodesToFrame(const ModbusRtu::ParsedFrame &frame)
{
    const auto message = ModbusRtu::MessageOf(frame);
    if (!message || message->Address != frame.Slave)
        return true;
    return ModbusRtu::EncodeMessage(*message) == EncodedAgain(frame);
}

void CheckFrames(std::span<const std::uint8_t> stream, const std::vector<ModbusRtu::ParsedFrame> &frames)
{
    FUZZ_EXPECT(FramesLieInStream(stream, frames));
    FUZZ_EXPECT(std::ranges::all_of(frames, MessageEncodesToFrame));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto split = SplitIntoPieces({data, size});

    ModbusRtu::Receiver whole;
    CheckFrames(split.Stream, whole.Feed(split.Stream));
    FUZZ_EXPECT(whole.ChecksumErrors() <= split.Stream.size());

    // Zero bytes never start a frame (no function 0), and the longest frame's length of them ends
    // any frame begun before.
    (void)whole.Feed(std::vector<std::uint8_t>(LongestFrame, 0));
    const auto found = whole.Feed(ModbusRtu::EncodeMessage(Probe));
    FUZZ_EXPECT(found.size() == 1 && ModbusRtu::MessageOf(found[0]) == Probe);

    ModbusRtu::Receiver pieced;
    CheckFrames(split.Stream, FeedPieces(pieced, split.Pieces));

    const auto parsed = ModbusRtu::ParseFrame(split.Stream);
    FUZZ_EXPECT(parsed.Length <= split.Stream.size());
    FUZZ_EXPECT(parsed.Payload.size() <= ModbusRtu::MaxPayload);
    return 0;
}
