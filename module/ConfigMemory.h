#pragma once

#include "core/TData.h"
#include "module/ModuleExchange.h"

#include <cstdint>
#include <functional>

// One byte of the module's configuration memory: block 0 holds the settings, blocks 30 and 31
// the calibration records. Each returns the error code of the exchange, 0 = success.
std::uint8_t ReadMemoryByte(const TModuleTarget &target, std::uint8_t block, std::uint8_t memoryAddress,
                            std::uint8_t &value);
std::uint8_t WriteMemoryByte(const TModuleTarget &target, std::uint8_t block, std::uint8_t memoryAddress,
                             std::uint8_t value);

struct TVerifiedWrite {
    std::uint8_t ErrorCode = 0; // of the write or the read-back
    bool Mismatch = false;      // read back different from what was written
    bool Written() const { return ErrorCode == 0 && !Mismatch; }
};

// Writes the byte and reads it back; betweenExchanges, if given, runs after the write.
TVerifiedWrite WriteMemoryByteVerified(const TModuleTarget &target, std::uint8_t block,
                                       std::uint8_t memoryAddress, std::uint8_t value,
                                       const std::function<void()> &betweenExchanges = {});

// A byte of the settings block, with the module of the current connection.
std::uint8_t ReadConfigByte(const TData &data, std::uint8_t memoryAddress, std::uint8_t &value);
std::uint8_t WriteConfigByte(const TData &data, std::uint8_t memoryAddress, std::uint8_t value);
