/*
 * Turns characters on a serial line into microseconds; a speed of 0 gives no time instead of a
 * division by zero.
 */
#include "sim/WireTime.h"

namespace kvsim {

std::chrono::microseconds WireTime(std::size_t bytes, const LineFormat &line)
{
    if (line.Baud == 0)
        return std::chrono::microseconds(0);
    const unsigned long long bits = static_cast<unsigned long long>(bytes) * line.BitsPerCharacter;
    // Rounded down: 8 bytes of 10 bits at 9600 Bd take 8333 µs.
    return std::chrono::microseconds(bits * 1'000'000ULL / line.Baud);
}

std::chrono::microseconds RtuSilentInterval(const LineFormat &line)
{
    if (line.Baud == 0)
        return std::chrono::microseconds(0);
    if (line.Baud > 19200)
        return std::chrono::microseconds(1750);
    // 3.5 characters, rounded up so that a slave never answers early.
    const unsigned long long halfBits = 7ULL * line.BitsPerCharacter;
    // At 9600 Bd with 11 bits, 77 half bits give 4011 µs.
    return std::chrono::microseconds((halfBits * 1'000'000ULL + 2ULL * line.Baud - 1) / (2ULL * line.Baud));
}

} // namespace kvsim
