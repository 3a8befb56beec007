#pragma once

#include "devices/KindDevice.h"

#include <cstdint>

// The mapping files of the driver library that this code is linked into; a driver code.
std::int32_t LoadLibraryDeviceMap(DeviceMap &map);
