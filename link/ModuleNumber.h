#pragma once

#include <cstdint>

// Sign-and-magnitude value in D1..D3 with its decimal places in D4.
double DecodeModuleNumber(std::uint8_t low, std::uint8_t middle, std::uint8_t high, std::uint8_t places);
