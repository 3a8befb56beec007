/*
 * Reduces the result of ReadDeviceMapFile to two driver codes, Ok for Read and DeviceMapUnusable
 * otherwise.
 */
#include "drivers/transport/DeviceMapLoading.h"

#include "abi/DriverCode.h"

std::int32_t LoadDeviceMap(const std::filesystem::path &file, DeviceMap &map)
{
    return ReadDeviceMapFile(file, map) == TDeviceMapRead::Read ? DriverCode::Ok
                                                                : DriverCode::DeviceMapUnusable;
}
