#pragma once

#include <string>

// Windows-1250, the code page of the module texts, the driver texts and legacy settings files.
std::string Cp1250ToUtf8(const std::string &bytes);
// Characters without a Windows-1250 code become '?'.
std::string Utf8ToCp1250(const std::string &utf8);
bool IsValidUtf8(const std::string &bytes);
