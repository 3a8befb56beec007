#pragma once

#include "sim/SimulatedConfigMemory.h"

#include <filesystem>
#include <map>
#include <string>

namespace kvsim {

// The configuration memory of the modules on a bus, keyed by each module's position on the
// command line, as a text file of lines "<module> <block> <address>: <16 hex bytes>".
using MemoryImage = std::map<std::size_t, ConfigMemory>;

// Overlays the lines of the file onto the memories given; a module or block the image lacks
// stays as it was. False with a message for a file that cannot be read or parsed; a missing file
// is not an error and leaves the image unchanged.
bool LoadMemoryFile(const std::filesystem::path &file, MemoryImage &image, std::string &error);

// Writes a temporary file and renames it over the old one, so a crash never leaves half a file.
bool SaveMemoryFile(const std::filesystem::path &file, const MemoryImage &image, std::string &error);

} // namespace kvsim
