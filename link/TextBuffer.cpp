/*
 * Converts texts between UTF-8 and the driver's buffers, which hold one Windows-1250 code per
 * 32-bit entry.
 */
#include "link/TextBuffer.h"

#include "abi/Windows1250.h"

#include <algorithm>

namespace {

constexpr std::size_t TextEntries = 100;
constexpr std::size_t MaximumWrittenCharacters = TextEntries - 1;

} // namespace

std::string TextFromBuffer(const TTextBuffer &buffer)
{
    std::string cp1250;
    for (std::size_t k = 0; k < TextEntries; ++k) {
        // Some drivers start their text at entry 1 and leave entry 0 empty.
        if (buffer[k] == 0) {
            if (k == 0)
                continue;
            break;
        }
        cp1250 += static_cast<char>(buffer[k] & 0xFF);
    }
    return Windows1250ToUtf8(cp1250);
}

std::int32_t TextToBuffer(const std::string &text, TTextBuffer &buffer)
{
    const std::string cp1250 = Utf8ToWindows1250(text);
    std::fill_n(buffer.begin(), TextEntries, 0);
    // Cut after the conversion, so the limit counts single-byte characters and cannot split a
    // UTF-8 sequence: of 120 characters the first 99 go into entries 1..99.
    const std::size_t length = std::min(cp1250.size(), MaximumWrittenCharacters);
    for (std::size_t j = 0; j < length; ++j)
        buffer[j + 1] = static_cast<unsigned char>(cp1250[j]);
    return 0;
}
