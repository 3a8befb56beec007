/*
 * Finds where the record of an input and range lies in the module's memory and stores the record
 * there through byte writes that are each read back.
 */
#include "calibration/CalibrationStorage.h"

#include "link/ModuleCatalogue.h"
#include "module/ConfigMemory.h"

TCalibrationLocation CalibrationAddress(std::uint8_t input, std::uint8_t rangeCode)
{
    return {CalibrationLayout::Block(input), CalibrationLayout::BaseAddress(input, rangeCode)};
}

TRecordWrite WriteCalibrationRecord(const TModuleTarget &target, std::uint8_t input, std::uint8_t rangeCode,
                                    const TCalibrationRecord &record)
{
    const TCalibrationLocation location = CalibrationAddress(input, rangeCode);
    const auto bytes = RecordBytes(record);
    // Byte k goes to BaseAddress + k: with a base of 16, Offset takes 16 and 17 and Places takes
    // 22.
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const TVerifiedWrite written = WriteMemoryByteVerified(
            target, location.Block, static_cast<std::uint8_t>(location.BaseAddress + k), bytes[k]);
        if (written.ErrorCode != 0)
            return {TRecordWrite::TOutcome::LinkError, written.ErrorCode};
        if (written.Mismatch)
            return {TRecordWrite::TOutcome::VerifyMismatch, 0};
    }
    return {};
}
