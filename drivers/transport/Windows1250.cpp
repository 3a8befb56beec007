/*
 * Decodes UTF-8 one sequence at a time and looks each code point up in the upper half of the code
 * page; ASCII passes unchanged.
 */
#include "drivers/transport/Windows1250.h"

#include "abi/Windows1250.h"

namespace {

char ToWindows1250(char32_t character)
{
    if (character < 0x80)
        return static_cast<char>(character);
    // The table index is the byte's offset from 0x80, so a match at index 5 gives 0x85.
    for (std::size_t i = 0; i < Windows1250HighHalf.size(); ++i)
        if (Windows1250HighHalf[i] == character)
            return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

std::string Utf8ToWindows1250(std::string_view utf8)
{
    std::string result;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80           ? 1
                           : (lead >> 5) == 0x6  ? 2
                           : (lead >> 4) == 0xE  ? 3
                           : (lead >> 3) == 0x1E ? 4
                                                 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > utf8.size()) {
            result += '?';
            ++i;
            continue;
        }
        // The mask strips the length bits from the lead byte: for C5 82 it is 0x1F, leaving 5, and
        // the next byte adds 2 to give U+0142.
        char32_t character = length == 1 ? lead : lead & (0x7F >> length);
        bool wellFormed = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            wellFormed = wellFormed && (next & 0xC0) == 0x80;
            character = (character << 6) | (next & 0x3F);
        }
        result += wellFormed ? ToWindows1250(character) : '?';
        // Only the lead byte of a broken sequence is skipped, so C5 41 yields "?A" and the letter
        // survives.
        i += wellFormed ? static_cast<std::size_t>(length) : 1;
    }
    return result;
}
