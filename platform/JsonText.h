#pragma once

#include <string>

// A JSON string literal of the text; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string &text);
