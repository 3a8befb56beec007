#pragma once

#include <string>
#include <string_view>

bool IsValidUtf8(std::string_view bytes);
// The text with every byte that is not part of a UTF-8 character replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);
// The first count characters (not bytes) of the text; a byte that is not UTF-8 counts as one.
std::string Utf8Prefix(std::string_view utf8, std::size_t count);

// Lower-case form for case-insensitive comparison of names. Covers the Latin, Greek and
// Cyrillic letters that the Windows code pages hold; bytes that are not UTF-8 pass unchanged.
std::string FoldCaseUtf8(std::string_view utf8);
