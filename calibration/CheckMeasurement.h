#pragma once

#include "calibration/PointReading.h"
#include "calibration/RawInput.h"
#include "module/ModuleExchange.h"

#include <chrono>
#include <cstdint>
#include <functional>

// The corrected value of an input as the module reports it (command 0 with the input as
// parameter), in the unit of the applied value: volts, or milliamperes on the current range.
struct TCorrectedReading {
    std::uint8_t ErrorCode = 0;
    double Value = 0.0;
};
TCorrectedReading ReadCorrectedInput(const TModuleTarget &target, std::uint8_t input, std::uint8_t rangeCode);

// The check after the record was written: several corrected readings at the applied value,
// averaged, so that one noisy sample does not decide the verdict.
inline constexpr int CheckSamples = 5;
inline constexpr std::chrono::milliseconds CheckSampleInterval{200};

struct TCheckMeasurement {
    std::uint8_t ErrorCode = 0; // of the first failed reading; nothing is averaged then
    TPointReading Point;
    bool Stopped = false; // before a sample; nothing is averaged then
};
// True once the caller wants no further reading.
using TStopped = std::function<bool()>;
// Samples corrected readings at the nominal value, the interval between them, and averages them.
TCheckMeasurement MeasurePoint(const TModuleTarget &target, std::uint8_t input, std::uint8_t rangeCode,
                               double nominal, int samples, const TWait &wait = SleepFor,
                               const TStopped &stopped = {});
TCheckMeasurement MeasureCheckPoint(const TModuleTarget &target, std::uint8_t input, std::uint8_t rangeCode,
                                    double nominal, const TWait &wait = SleepFor,
                                    const TStopped &stopped = {});
