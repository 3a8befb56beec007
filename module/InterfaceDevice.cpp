#include "module/InterfaceDevice.h"

#include "devices/DeviceMapFiles.h"
#include "devices/KindDevice.h"
#include "link/LinkBinding.h"

std::optional<TInterfaceDevice> InterfaceDeviceOf(std::uint8_t kind, const TInterfaceParameters &parameters)
{
    const auto *description = InterfaceKindDescription(kind);
    if (description == nullptr || description->Device == nullptr)
        return std::nullopt;
    const DeviceChoice choice = description->Device(parameters);
    // Without a library of the kind, the map is the one it would read beside the program.
    auto folder = DriverLibraryFolder(kind);
    DeviceMap map;
    if (!folder.empty())
        ReadDeviceMaps(folder, map);
    else
        folder = DriverFolder();
    return TInterfaceDevice{ChooseDevicePath(choice, map), choice.Key, DeviceMapFileToWrite(folder)};
}
