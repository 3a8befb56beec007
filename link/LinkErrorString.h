#pragma once

#include <cstdint>
#include <string>

// The text of a link result code as a dialog shows it (UTF-8), in the user's language.
std::string LinkErrorString(std::uint8_t kind, std::int32_t code);
