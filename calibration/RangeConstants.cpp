#include "calibration/RangeConstants.h"

#include "link/ModuleCatalogue.h"

#include <array>

namespace {

// Millivolts on 0 - 10V, 0 - 5V and 0 - 2V; tenths of a millivolt on 0 - 1V; microamperes on 0 - 20mA.
constexpr std::array<TRangeConstants, RangeCode::Count> Table{{
    {1000.0, 6.5535, 10000, 0x83},
    {1000.0, 6.5535, 10000, 0x83},
    {1000.0, 6.5535, 10000, 0x83},
    {10000.0, 65.535, 1000, 0x84},
    {1000.0, 6.5535, 10000, 0x86},
}};

} // namespace

const TRangeConstants *RangeConstantsOf(std::uint8_t rangeCode)
{
    return rangeCode < Table.size() ? &Table[rangeCode] : nullptr;
}
