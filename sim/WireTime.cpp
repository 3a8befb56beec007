#include "sim/WireTime.h"

namespace kvsim {

std::chrono::microseconds WireTime(std::size_t bytes, const LineFormat &line)
{
    if (line.Baud == 0)
        return std::chrono::microseconds(0);
    const unsigned long long bits = static_cast<unsigned long long>(bytes) * line.BitsPerCharacter;
    return std::chrono::microseconds(bits * 1'000'000ULL / line.Baud);
}

} // namespace kvsim
