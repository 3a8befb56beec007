/*
 * Hands out a pointer into the kind's description, not a copy.
 */
#include "link/DriverLibraries.h"

const TDriverLibrary *DriverLibraryOfKind(std::uint8_t kind)
{
    const auto *description = InterfaceKindDescription(kind);
    return description != nullptr ? &description->Library : nullptr;
}
