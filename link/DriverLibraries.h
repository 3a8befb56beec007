#pragma once

#include "core/InterfaceKinds.h"

#include <cstdint>

// The library of a kind, from its description; null for a kind outside the table.
const TDriverLibrary *DriverLibraryOfKind(std::uint8_t kind);
