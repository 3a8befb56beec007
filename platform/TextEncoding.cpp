#include "platform/TextEncoding.h"

#include "abi/Windows1250.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace {

// Decodes one strict UTF-8 sequence at pos (no overlong forms, no surrogates, at most U+10FFFF)
// and advances pos past it; on failure pos is left unchanged.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t &pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length;
    char32_t codePoint;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() - pos < length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto continuation = static_cast<unsigned char>(text[pos + i]);
        if ((continuation & 0xC0) != 0x80) {
            return std::nullopt;
        }
        codePoint = (codePoint << 6) | (continuation & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return std::nullopt;
    }
    pos += length;
    return codePoint;
}

void AppendUtf8(std::string &out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::optional<unsigned char> Cp1250Code(char32_t codePoint)
{
    if (codePoint < 0x80) {
        return static_cast<unsigned char>(codePoint);
    }
    const auto found = std::find(Windows1250HighHalf.begin(), Windows1250HighHalf.end(), codePoint);
    if (found == Windows1250HighHalf.end()) {
        return std::nullopt;
    }
    return static_cast<unsigned char>(0x80 + (found - Windows1250HighHalf.begin()));
}

char32_t FoldCase(char32_t c)
{
    const bool even = (c % 2) == 0;
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return c + 0x20;
    }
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

std::string Cp1250ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        AppendUtf8(out, code < 0x80 ? char32_t{code} : char32_t{Windows1250HighHalf[code - 0x80]});
    }
    return out;
}

std::string Utf8ToCp1250(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto codePoint = DecodeUtf8(utf8, pos);
        if (!codePoint) {
            ++pos;
            out += '?';
            continue;
        }
        const auto code = Cp1250Code(*codePoint);
        out += code ? static_cast<char>(*code) : '?';
    }
    return out;
}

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
    for (std::size_t taken = 0; taken < count && pos < utf8.size(); ++taken) {
        if (!DecodeUtf8(utf8, pos))
            ++pos;
    }
    return std::string(utf8.substr(0, pos));
}
