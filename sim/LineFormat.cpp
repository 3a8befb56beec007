/*
 * Forwards the fields of a LineFormat to the shared timing functions in Wire, bits per character
 * ahead of baud.
 */
#include "sim/LineFormat.h"

#include "abi/WireTime.h"

namespace kvsim {

std::chrono::microseconds WireTime(std::size_t bytes, const LineFormat &line)
{
    return Wire::WireTime(bytes, line.BitsPerCharacter, line.Baud);
}

std::chrono::microseconds RtuSilentInterval(const LineFormat &line)
{
    return Wire::ModbusSilence(line.BitsPerCharacter, line.Baud);
}

} // namespace kvsim
