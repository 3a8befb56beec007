#include "module/InterfaceDevice.h"

#include "devices/DeviceMapFiles.h"
#include "devices/KindDevice.h"
#include "link/LinkBinding.h"

#include <string_view>
#include <system_error>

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

bool SameInterfaceDevice(std::uint8_t kind, const TInterfaceParameters &parameters, std::uint8_t otherKind,
                         const TInterfaceParameters &otherParameters)
{
    const auto device = InterfaceDeviceOf(kind, parameters);
    const auto otherDevice = InterfaceDeviceOf(otherKind, otherParameters);
    if (device || otherDevice) {
        if (!device || !otherDevice)
            return false;
        // A device that was not found has no path: its choice names it.
        if (device->Path.empty() || otherDevice->Path.empty())
            return device->Path.empty() && otherDevice->Path.empty() && device->Key == otherDevice->Key;
        std::error_code error;
        return device->Path == otherDevice->Path ||
               std::filesystem::equivalent(device->Path, otherDevice->Path, error);
    }
    // The LAN converter: one address and port.
    const auto ipText = [](const TInterfaceParameters &of) {
        return std::string_view(of.IpAddress != nullptr ? of.IpAddress : "");
    };
    return kind == otherKind && ipText(parameters) == ipText(otherParameters) &&
           parameters.UdpPort == otherParameters.UdpPort;
}
