#pragma once

#include <cstdint>
#include <string_view>

// The Czech text of a driver result code (UTF-8).
std::string_view DriverCodeText(std::int32_t code);

// Fills entries 0..99 of a 1024-entry text buffer as the program reads it: entry 0 zero, the
// Windows-1250 codes of the text from entry 1 on (at most 99), zeros after it.
void WriteTextBuffer(std::string_view utf8, std::int32_t *text);
