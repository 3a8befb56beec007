#include "drivers/transport/DeviceLocation.h"

#include "abi/DriverCode.h"
#include "devices/DeviceMapFiles.h"
#include "drivers/transport/LibraryFolder.h"

std::int32_t LoadLibraryDeviceMap(DeviceMap &map)
{
    // Never a relative path: that would read the file of whatever the current folder is.
    const std::filesystem::path folder = LibraryFolder();
    if (folder.empty()) {
        map.clear();
        return DriverCode::Ok;
    }
    return ReadDeviceMaps(folder, map) == TDeviceMapRead::Read ? DriverCode::Ok
                                                               : DriverCode::DeviceMapUnusable;
}
