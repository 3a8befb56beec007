#pragma once

#include "sim/SimulatedBus.h"

#include <string>
#include <string_view>

namespace kvsim {

// The longest request line the control socket takes, its end of line included.
inline constexpr std::size_t MaxControlLine = 128;

// Carries out one request line of the control socket on the bus and gives its reply line
// (without the end of line): "ok ..." or "error: ...". The requests, words separated by blanks:
//   [module ADDRESS] ain N [VALUE]   VALUE (volts, or mA on the current range; a point or a
//                                    comma) applied to input N from now on; without VALUE, what is
//   [module ADDRESS] din BITS        levels of DIN0..DIN31 before the negation mask from now on
//   [module ADDRESS] status BITS     raises these status register bits
// Without "module" the request goes to the first module on the bus. Nothing in a request names
// a file or a program: only these values are ever changed.
std::string ApplyControlLine(SimulatedBus &bus, std::string_view line);

} // namespace kvsim
