#include "platform/JsonText.h"

#include "platform/TextEncoding.h"

#include <cstdio>

std::string JsonString(const std::string &text)
{
    std::string json = "\"";
    // A byte that is not UTF-8 would make the whole document unreadable to a JSON parser.
    for (const char c : ValidUtf8(text)) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

std::string JsonKey(std::string_view name)
{
    std::string key;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool upper = c >= 'A' && c <= 'Z';
        if (upper && i > 0 && name[i - 1] >= 'a' && name[i - 1] <= 'z')
            key += '_';
        key += upper ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}
