#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Windows-1250 bytes of UTF-8 text; a character the code page lacks, or a broken sequence,
// becomes '?'.
std::string Utf8ToWindows1250(std::string_view utf8);
