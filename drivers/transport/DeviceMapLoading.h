#pragma once

#include "devices/DeviceMap.h"

#include <cstdint>
#include <filesystem>

// A driver code: Ok with an empty map when the file is missing or unreadable; DeviceMapUnusable
// when it is not a regular file or is larger than MaxDeviceMapSize, so that a FIFO or a device
// cannot hang Init.
std::int32_t LoadDeviceMap(const std::filesystem::path &file, DeviceMap &map);
