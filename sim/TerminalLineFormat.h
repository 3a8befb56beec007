#pragma once

#include "sim/LineFormat.h"

#include <optional>

namespace kvsim {

// The speed and character format set on a terminal; on a pseudo-terminal's master side these
// are the settings the program at the slave side chose. Any speed, not only the B* constants.
std::optional<LineFormat> ReadTerminalLineFormat(int fd);

} // namespace kvsim
