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
