#pragma once

#include <cstdint>
#include <string_view>

// The Windows name of a kind's library (shown in every text), its file on this platform and
// the prefix of its entry points.
struct TDriverLibrary {
    std::string_view WindowsName;
    std::string_view FileName;
    std::string_view ExportPrefix;
};

// Null for a kind outside 0..6.
const TDriverLibrary *DriverLibraryOfKind(std::uint8_t kind);
