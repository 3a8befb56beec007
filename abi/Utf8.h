#pragma once

#include <optional>
#include <string>
#include <string_view>

// Decodes one strict UTF-8 sequence at pos (no overlong forms, no surrogates, at most U+10FFFF)
// and advances pos past it; on failure pos is left unchanged.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t &pos);
void AppendUtf8(std::string &out, char32_t codePoint);
