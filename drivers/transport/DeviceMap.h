#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

// The mapping file beside the driver libraries points a kind's port, card or channel at a
// device path (docs/protocol.md), e.g. "COM1 = /tmp/kvsim-com1".
inline constexpr std::string_view DeviceMapFileName = "kvdevices.conf";

// Keys upper-case without blanks ("COM1", "ISA300", "PCI", "USB", "EUART2"); values are paths.
using DeviceMap = std::map<std::string, std::string, std::less<>>;

// Lines "key = path"; blank lines and lines beginning with '#' or ';' are comments. A line
// without '=' or with an empty key or path is ignored; a later line for the same key wins.
DeviceMap ParseDeviceMap(std::string_view text);

// Empty when the file is missing or unreadable.
DeviceMap LoadDeviceMap(const std::filesystem::path &file);

std::string NormaliseDeviceKey(std::string_view key);
