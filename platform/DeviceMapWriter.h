#pragma once

#include <filesystem>
#include <string_view>

// Points the key at the device in the mapping file: the first line of the key is replaced and
// later ones (which would override it) dropped, or a line is appended; every other line stays as
// it was. The file and its folder are created when missing, and replaced atomically. False, with
// the file untouched, when the file is not a regular file of at most 64 KiB, when the key or the
// path cannot be written as one line, or when the file cannot be written.
bool BindDeviceInMap(const std::filesystem::path &file, std::string_view key, std::string_view devicePath);
