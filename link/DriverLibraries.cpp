#include "link/DriverLibraries.h"

#include "core/TData.h"

#include <array>

namespace {

constexpr std::array<TDriverLibrary, InterfaceKindCount> DriverLibraries{{
    {"KCOM310.DLL", "libkcom310.so", "KCOM310"},
    {"KISX310.DLL", "libkisx310.so", "KISX310"},
    {"KPCX3310.DLL", "libkpcx3310.so", "KPCX3310"},
    {"KUSX3310.DLL", "libkusx3310.so", "KUSX3310"},
    {"KLX3310.DLL", "libklx3310.so", "KLX3310"},
    {"KMCOM310.DLL", "libkmcom310.so", "KMCOM310"},
    {"KPCX3314Q.DLL", "libkpcx3314q.so", "KPCX3314Q"},
}};

} // namespace

const TDriverLibrary *DriverLibraryOfKind(std::uint8_t kind)
{
    if (kind >= DriverLibraries.size())
        return nullptr;
    return &DriverLibraries[kind];
}
