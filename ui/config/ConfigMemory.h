#pragma once

#include "core/TData.h"

#include <cstdint>

// One byte of the module's settings (memory block 0), exchanged with the module of the current
// connection. Both return the error code of the exchange, 0 = success.
std::uint8_t ReadConfigByte(const TData &data, std::uint8_t memoryAddress, std::uint8_t &value);
std::uint8_t WriteConfigByte(const TData &data, std::uint8_t memoryAddress, std::uint8_t value);
