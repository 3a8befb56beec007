// The Vexlink-2 receiver against any byte stream cut into any pieces: it reports the same frames
// however the stream is cut, each one a well-formed frame that lies in the stream, in order, and
// whatever the stream left half done, it finds the next frame that follows a run of zero bytes.
#include "drivers/protocol/Vexlink2Frame.h"
#include "fuzz/FuzzExpect.h"
#include "fuzz/StreamPieces.h"

#include <algorithm>

namespace {

const Vexlink2::DecodedFrame Probe{Vexlink2::FrameKind::Reply, {1, 0x10, 0, 0, {1, 2, 3, 4}}, 7};

bool SameFrame(const Vexlink2::DecodedFrame &a, const Vexlink2::DecodedFrame &b)
{
    return a.Kind == b.Kind && a.Message == b.Message && a.Sequence == b.Sequence;
}

// True when each frame decodes from FrameSize bytes of the stream, the frames in stream order and
// without sharing a byte.
bool FramesLieInStream(std::span<const std::uint8_t> stream,
                       const std::vector<Vexlink2::DecodedFrame> &frames)
{
    std::size_t position = 0;
    for (const auto &frame : frames) {
        for (;; ++position) {
            if (stream.size() - position < Vexlink2::FrameSize)
                return false;
            const auto decoded = Vexlink2::Decode(stream.subspan(position, Vexlink2::FrameSize));
            if (decoded && SameFrame(*decoded, frame))
                break;
        }
        position += Vexlink2::FrameSize;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto split = SplitIntoPieces({data, size});

    Vexlink2::Receiver whole;
    const auto frames = whole.Feed(split.Stream);
    const auto checksumErrors = whole.ChecksumErrors();
    FUZZ_EXPECT(FramesLieInStream(split.Stream, frames));

    Vexlink2::Receiver pieced;
    FUZZ_EXPECT(std::ranges::equal(FeedPieces(pieced, split.Pieces), frames, SameFrame));
    FUZZ_EXPECT(pieced.ChecksumErrors() == checksumErrors);

    // A cleared receiver starts again as a new one would.
    pieced.Clear();
    FUZZ_EXPECT(std::ranges::equal(pieced.Feed(split.Stream), frames, SameFrame));
    FUZZ_EXPECT(pieced.ChecksumErrors() == checksumErrors);

    // Zero bytes never start a frame, and a frame's length of them ends any frame begun before.
    (void)whole.Feed(std::vector<std::uint8_t>(Vexlink2::FrameSize, 0));
    const auto found = whole.Feed(Vexlink2::Encode(Probe.Kind, Probe.Message, Probe.Sequence));
    FUZZ_EXPECT(found.size() == 1 && SameFrame(found[0], Probe));
    return 0;
}
