#pragma once

#include "module/ModuleExchange.h"

#include <chrono>
#include <cstdint>
#include <functional>

// How a caller waits; tests pass one that returns at once.
using TWait = std::function<void(std::chrono::milliseconds)>;
void SleepFor(std::chrono::milliseconds duration);

// The input's converter settles for 100 ms before each raw reading.
inline constexpr std::chrono::milliseconds RawReadingSettleTime{100};

struct TRawReading {
    std::uint8_t ErrorCode = 0; // 0 = success
    double Reading = 0.0;       // the uncalibrated reading, when ErrorCode is 0
};

// Waits, then asks for the raw reading of input 0..7 (command 0, parameter 16 + input).
TRawReading ReadRawInput(const TModuleTarget &target, std::uint8_t input, const TWait &wait = SleepFor);
