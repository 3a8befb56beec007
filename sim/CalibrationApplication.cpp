/*
 * Decodes a stored calibration record and applies it to raw counts, refusing records that IsUsable
 * rejects.
 */
#include "sim/CalibrationApplication.h"

#include <cmath>

namespace kvsim {

namespace {

constexpr std::uint8_t WrittenFlag = 0x80;
constexpr std::uint8_t PlacesMask = 0x7F;
constexpr std::uint8_t MostPlaces = 9;

std::uint16_t Word(std::span<const std::uint8_t, 7> bytes, std::size_t at)
{
    // Low byte first: 0x34, 0x12 gives 0x1234.
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

} // namespace

CalibrationRecord ParseCalibrationRecord(std::span<const std::uint8_t, 7> bytes)
{
    return {static_cast<std::int16_t>(Word(bytes, 0)), Word(bytes, 2), Word(bytes, 4), bytes[6]};
}

bool IsUsable(const CalibrationRecord &record)
{
    // Erased memory has the flag set too, but its 0xFF masks to 127 places and fails the limit.
    return (record.Places & WrittenFlag) != 0 && (record.Places & PlacesMask) <= MostPlaces &&
           record.Divisor != 0;
}

std::optional<ScaledValue> ApplyCalibration(std::int32_t raw, const CalibrationRecord &record)
{
    if (!IsUsable(record))
        return std::nullopt;
    // Calculated in double, so the product cannot overflow an integer. Raw 15000 with offset 0,
    // gain 10000 and divisor 30000 gives 5000.
    const double corrected = (double(raw) + record.Offset) * record.Gain / record.Divisor;
    return ScaledValue{static_cast<std::int64_t>(std::llround(corrected)),
                       static_cast<std::uint8_t>(record.Places & PlacesMask)};
}

} // namespace kvsim
