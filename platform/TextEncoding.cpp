/*
 * Checks, repairs, cuts and case-folds UTF-8 text by walking it one character at a time.
 * DecodeUtf8 moves the position past a valid character; the loops that carry on after a failure
 * step over one byte themselves, so they reach the end on malformed input too.
 */
#include "platform/TextEncoding.h"

#include "abi/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace {

// Maps one character to one character. 0xD7, the multiplication sign, lies among the capitals and
// is left out.
char32_t FoldCase(char32_t c)
{
    const bool even = (c % 2) == 0;
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return c + 0x20;
    }
    // Here capitals have even codes with the small letter next: 0x104 becomes 0x105. In the
    // following ranges capitals are odd: 0x141 becomes 0x142.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
        return even ? c + 1 : c;
    }
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
        return even ? c : c + 1;
    }
    switch (c) {
    case 0x130:
        return U'i';
    case 0x178:
        return 0xFF;
    case 0x17F:
        return U's';
    case 0x386:
        return 0x3AC;
    case 0x38C:
        return 0x3CC;
    case 0x38E:
    case 0x38F:
        return c + 0x3F;
    // Final sigma folds to the ordinary one, so both forms compare equal.
    case 0x3C2:
        return 0x3C3;
    default:
        break;
    }
    if (c >= 0x388 && c <= 0x38A) {
        return c + 0x25;
    }
    if ((c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F)) {
        return c + 0x20;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 0x50;
    }
    return c;
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (!DecodeUtf8(bytes, pos)) {
            return false;
        }
    }
    return true;
}

std::string FoldCaseUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto codePoint = DecodeUtf8(utf8, pos);
        if (!codePoint) {
            out += utf8[pos++];
            continue;
        }
        AppendUtf8(out, FoldCase(*codePoint));
    }
    return out;
}

std::string ValidUtf8(std::string_view bytes)
{
    std::string valid;
    valid.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t start = pos;
        if (DecodeUtf8(bytes, pos)) {
            // Copies the character's original bytes, so valid text comes out unchanged.
            valid.append(bytes.substr(start, pos - start));
        } else {
            AppendUtf8(valid, 0xFFFD);
            ++pos;
        }
    }
    return valid;
}

std::string Utf8Prefix(std::string_view utf8, std::size_t count)
{
    std::size_t pos = 0;
    // A count beyond the text's length returns the whole text.
    for (std::size_t taken = 0; taken < count && pos < utf8.size(); ++taken) {
        if (!DecodeUtf8(utf8, pos))
            ++pos;
    }
    return std::string(utf8.substr(0, pos));
}
