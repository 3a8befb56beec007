#pragma once

#include "devices/DeviceMap.h"

#include <filesystem>
#include <vector>

// A folder shared by every user of the machine: the package's library folder, or any folder the
// user cannot write. A driver there also reads the user's own mapping file, and the tool writes
// that one instead, as it does with its settings.
bool IsSharedFolder(const std::filesystem::path &folder);

// The mapping files a driver library in this folder reads, a later one overriding an earlier.
std::vector<std::filesystem::path> DeviceMapFilesOf(const std::filesystem::path &libraryFolder);
// The one the tool writes a new binding into.
std::filesystem::path DeviceMapFileToWrite(const std::filesystem::path &libraryFolder);

// Every file of DeviceMapFilesOf, merged; Unusable as soon as one of them is.
TDeviceMapRead ReadDeviceMaps(const std::filesystem::path &libraryFolder, DeviceMap &map);
