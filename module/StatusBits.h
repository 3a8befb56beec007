#pragma once

#include <string>

// The name of bit k (0..31) of the status register, as the status window labels it: "FN",
// "PRF", "PWR", "RST", "ERR24", and "---" for the bits without a name.
std::string StatusBitName(int k);
