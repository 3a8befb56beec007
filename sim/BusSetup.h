#pragma once

#include "sim/KvsimOptions.h"
#include "sim/SimulatedBus.h"

#include <string>

namespace kvsim {

// Puts the modules of the options on the bus, powered on with the memory they kept in the
// memory file, and arms the faults. False with a message when that cannot be done.
bool SetUpBus(const KvsimOptions &options, SimulatedBus &bus, std::string &error);

} // namespace kvsim
