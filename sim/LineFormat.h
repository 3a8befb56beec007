#pragma once

#include <chrono>
#include <cstddef>

namespace kvsim {

// Character format and speed of a serial line.
struct LineFormat {
    unsigned Baud = 9600;
    unsigned BitsPerCharacter = 10; // start, data, parity and stop bits
};

// How long the bytes take on the wire.
std::chrono::microseconds WireTime(std::size_t bytes, const LineFormat &line);

// The silence of 3.5 characters by which a Modbus RTU slave knows that a request has ended,
// fixed at 1.75 ms above 19200 Bd; it answers no earlier.
std::chrono::microseconds RtuSilentInterval(const LineFormat &line);

} // namespace kvsim
