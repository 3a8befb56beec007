/*
 * Translates between Windows-1250 and UTF-8 through one table for the codes from 0x80 up; lower
 * codes are the same on both sides. The way to Windows-1250 can lose text, as a character without
 * a code becomes a question mark.
 */
#include "abi/Windows1250.h"

#include "abi/Utf8.h"

#include <algorithm>
#include <optional>

namespace {

std::optional<unsigned char> Windows1250Code(char32_t codePoint)
{
    if (codePoint < 0x80) {
        return static_cast<unsigned char>(codePoint);
    }
    const auto found = std::find(Windows1250HighHalf.begin(), Windows1250HighHalf.end(), codePoint);
    if (found == Windows1250HighHalf.end()) {
        return std::nullopt;
    }
    // The position in the table plus 0x80 is the code.
    return static_cast<unsigned char>(0x80 + (found - Windows1250HighHalf.begin()));
}

} // namespace

std::string Windows1250ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        AppendUtf8(out, code < 0x80 ? char32_t{code} : char32_t{Windows1250HighHalf[code - 0x80]});
    }
    return out;
}

std::string Utf8ToWindows1250(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto codePoint = DecodeUtf8(utf8, pos);
        // A failed decode leaves pos in place, so it must move here or the loop would not end.
        if (!codePoint) {
            ++pos;
            out += '?';
            continue;
        }
        const auto code = Windows1250Code(*codePoint);
        out += code ? static_cast<char>(*code) : '?';
    }
    return out;
}
