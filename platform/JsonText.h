#pragma once

#include <string>
#include <string_view>

// A JSON string literal of the text; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string &text);

// A name as the key of kvctl's JSON, in one case throughout: "BaudCode" and "AIN0" become
// "baud_code" and "ain0".
std::string JsonKey(std::string_view name);
