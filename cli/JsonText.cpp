/*
 * Quotes the text in a single pass, escaping quotation marks, backslashes and control characters;
 * other bytes, multi-byte UTF-8 included, pass through unchanged.
 */
#include "JsonText.h"

#include <cstdio>

std::string JsonString(const std::string &text)
{
    std::string json = "\"";
    for (const char c : text) {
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
