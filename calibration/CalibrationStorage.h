#pragma once

#include "calibration/TCalibrationRecord.h"
#include "module/ModuleExchange.h"

#include <cstdint>

// Where the record of an input (0..7) and range code lies: its memory block and first address.
struct TCalibrationLocation {
    std::uint8_t Block;
    std::uint8_t BaseAddress;
};

TCalibrationLocation CalibrationAddress(std::uint8_t input, std::uint8_t rangeCode);

struct TRecordWrite {
    enum class TOutcome { Written, LinkError, VerifyMismatch };
    TOutcome Outcome = TOutcome::Written;
    std::uint8_t ErrorCode = 0; // of the failed exchange, with LinkError
};

// Writes the seven bytes one after the other, each read back before the next, without pause. It
// stops at the first failure; the bytes before it stay written.
TRecordWrite WriteCalibrationRecord(const TModuleTarget &target, std::uint8_t input, std::uint8_t rangeCode,
                                    const TCalibrationRecord &record);
