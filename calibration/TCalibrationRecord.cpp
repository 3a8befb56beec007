/*
 * Lays a calibration record out as the byte sequence that is written to the module.
 */
#include "calibration/TCalibrationRecord.h"

namespace {

std::uint8_t Low(std::uint16_t word)
{
    return static_cast<std::uint8_t>(word & 0xFF);
}

std::uint8_t High(std::uint16_t word)
{
    return static_cast<std::uint8_t>(word >> 8);
}

} // namespace

std::array<std::uint8_t, CalibrationLayout::WrittenBytes> RecordBytes(const TCalibrationRecord &record)
{
    // The cast keeps the bit pattern of a negative Offset: -2 becomes 0xFFFE, stored as FE FF.
    const auto offset = static_cast<std::uint16_t>(record.Offset);
    return {Low(offset),         High(offset),         Low(record.Gain), High(record.Gain),
            Low(record.Divisor), High(record.Divisor), record.Places};
}
