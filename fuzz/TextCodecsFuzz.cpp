// The Windows-1250 and UTF-8 conversions against any bytes: every Windows-1250 byte survives the
// way to UTF-8 and back, what has a code survives the way back, case folding is stable, and text
// cut where a character begins converts as the two parts one after the other.
#include "abi/Windows1250.h"
#include "fuzz/FuzzExpect.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

bool IsContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// A place chosen by the first byte where no UTF-8 sequence continues, so whole characters lie on
// either side; a broken sequence before it is broken on its own already.
std::size_t CharacterBoundary(std::string_view text)
{
    std::size_t cut = text.empty() ? 0 : static_cast<unsigned char>(text[0]) * (text.size() + 1) / 256;
    while (cut < text.size() && IsContinuationByte(text[cut]))
        ++cut;
    return cut;
}

void CheckWindows1250Bytes(std::string_view bytes)
{
    const auto utf8 = Windows1250ToUtf8(bytes);
    FUZZ_EXPECT(IsValidUtf8(utf8));
    FUZZ_EXPECT(Utf8ToWindows1250(utf8) == bytes);
}

void CheckUtf8Text(std::string_view text)
{
    const auto codes = Utf8ToWindows1250(text);
    FUZZ_EXPECT(codes.size() <= text.size());
    const auto questionMarks = [](std::string_view s) { return std::ranges::count(s, '?'); };
    if (IsValidUtf8(text)) {
        // Without a character replaced by '?', the text comes back unchanged.
        if (questionMarks(codes) == questionMarks(text))
            FUZZ_EXPECT(Windows1250ToUtf8(codes) == text);
    }

    const auto folded = FoldCaseUtf8(text);
    FUZZ_EXPECT(FoldCaseUtf8(folded) == folded);
    FUZZ_EXPECT(IsValidUtf8(folded) == IsValidUtf8(text));
}

void CheckCutText(std::string_view text)
{
    const std::size_t anywhere =
        text.empty() ? 0 : static_cast<unsigned char>(text.back()) % (text.size() + 1);
    FUZZ_EXPECT(Windows1250ToUtf8(text.substr(0, anywhere)) + Windows1250ToUtf8(text.substr(anywhere)) ==
                Windows1250ToUtf8(text));

    const std::size_t cut = CharacterBoundary(text);
    const auto head = text.substr(0, cut);
    const auto tail = text.substr(cut);
    FUZZ_EXPECT(Utf8ToWindows1250(head) + Utf8ToWindows1250(tail) == Utf8ToWindows1250(text));
    FUZZ_EXPECT(FoldCaseUtf8(head) + FoldCaseUtf8(tail) == FoldCaseUtf8(text));
    FUZZ_EXPECT((IsValidUtf8(head) && IsValidUtf8(tail)) == IsValidUtf8(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    CheckWindows1250Bytes(input);
    CheckUtf8Text(input);
    CheckCutText(input);
    return 0;
}
