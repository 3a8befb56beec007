#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

// The mapping file points a kind's port, card or channel at a device path (docs/protocol.md),
// e.g. "COM1 = /tmp/kvsim-com1". The drivers read it; the tool writes it.
inline constexpr std::string_view DeviceMapFileName = "kvdevices.conf";

// Keys upper-case without blanks ("COM1", "ISA300", "PCI", "USB", "EUART2"); values are paths.
using DeviceMap = std::map<std::string, std::string, std::less<>>;

// Lines "key = path"; blank lines and lines beginning with '#' or ';' are comments. A line
// without '=' or with an empty key or path is ignored; a later line for the same key wins.
DeviceMap ParseDeviceMap(std::string_view text);

// The key a line "key = path" sets, or empty for a comment or an ignored line.
std::string DeviceMapLineKey(std::string_view line);

std::string NormaliseDeviceKey(std::string_view key);

// Larger files are refused rather than read: the file holds a few lines.
inline constexpr std::size_t MaxDeviceMapSize = 64 * 1024;

enum class TDeviceMapRead { Read, Unusable };

// Read with an empty map when the file is missing or unreadable; Unusable when it is not a
// regular file or is larger than MaxDeviceMapSize, so that a FIFO or a device cannot hang.
TDeviceMapRead ReadDeviceMapFile(const std::filesystem::path &file, DeviceMap &map);
