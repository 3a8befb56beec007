#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The broker's password, read from a file that only its owner may read or write: a password
// that the group or others can read is no secret, and one they can write lets them choose it.
// The first line is the password; a line end after it is not part of it.
std::optional<std::string> ReadSecretFile(const std::filesystem::path &file, std::string &error);
