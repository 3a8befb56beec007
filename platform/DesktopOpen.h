#pragma once

#include <filesystem>
#include <string>

// Hands a file or a web address to the desktop's default handler; false when none took it.
bool OpenWithDesktop(const std::filesystem::path &file);
bool OpenAddressWithDesktop(const std::string &address);
