#include "devices/DeviceMapFiles.h"

#include "devices/UserConfigFolder.h"

#include <unistd.h>

bool IsSharedFolder(const std::filesystem::path &folder)
{
    // The package's folder counts as shared for root too, so that nothing of a user's choice is
    // left in it for the package manager to trip over.
    return folder == std::filesystem::path(KV_INSTALLED_DRIVER_FOLDER) || ::access(folder.c_str(), W_OK) != 0;
}

std::vector<std::filesystem::path> DeviceMapFilesOf(const std::filesystem::path &libraryFolder)
{
    std::vector<std::filesystem::path> files{libraryFolder / DeviceMapFileName};
    if (IsSharedFolder(libraryFolder))
        files.push_back(UserConfigFolder() / DeviceMapFileName);
    return files;
}

std::filesystem::path DeviceMapFileToWrite(const std::filesystem::path &libraryFolder)
{
    return DeviceMapFilesOf(libraryFolder).back();
}

TDeviceMapRead ReadDeviceMaps(const std::filesystem::path &libraryFolder, DeviceMap &map)
{
    map.clear();
    for (const auto &file : DeviceMapFilesOf(libraryFolder)) {
        DeviceMap layer;
        if (ReadDeviceMapFile(file, layer) == TDeviceMapRead::Unusable) {
            map.clear();
            return TDeviceMapRead::Unusable;
        }
        for (auto &[key, path] : layer)
            map.insert_or_assign(key, std::move(path));
    }
    return TDeviceMapRead::Read;
}
