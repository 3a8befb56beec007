/*
 * Loads one mapping file and reports every outcome other than Read as
 * DriverCode::DeviceMapUnusable.
 */
#include "drivers/transport/DeviceMap.h"

#include "drivers/transport/DriverCode.h"

std::int32_t LoadDeviceMap(const std::filesystem::path &file, DeviceMap &map)
{
    return ReadDeviceMapFile(file, map) == TDeviceMapRead::Read ? DriverCode::Ok
                                                                : DriverCode::DeviceMapUnusable;
}
