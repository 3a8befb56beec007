/*
 * Works out the mapping key and default path of a serial device from how it is attached, then lets
 * a mapping override that default. The DeviceChoice functions merely build strings, except for the
 * ISA card, whose default comes from a search through sysfs. ChooseDevicePath is the last step and
 * combines such a choice with a parsed map.
 */
#include "devices/KindDevice.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// The legacy ports take ttyS0..ttyS3; add-in cards follow.
constexpr int FirstAddInPort = 4;

std::string IsaKey(std::uint16_t baseAddress)
{
    // Upper-case hex matches the normalised keys: 0x300 gives "ISA300". Sixteen bits need at most
    // four digits, so the buffer is large enough.
    char key[16];
    std::snprintf(key, sizeof key, "ISA%03X", static_cast<unsigned>(baseAddress));
    return key;
}

std::string SerialPortWithIoBase(std::uint16_t baseAddress, const std::filesystem::path &sysClassTty)
{
    std::error_code error;
    for (std::filesystem::directory_iterator entry(sysClassTty, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.starts_with("ttyS"))
            continue;
        std::ifstream portFile(entry->path() / "port");
        std::string port;
        if (!(portFile >> port))
            continue;
        char *parsedEnd = nullptr;
        const unsigned long value = std::strtoul(port.c_str(), &parsedEnd, 16);
        // The whole word must be hex, with or without a 0x prefix: "0x3F8" matches the base
        // address 1016, while "3F8h" is passed over.
        if (parsedEnd != port.c_str() && *parsedEnd == '\0' && value == baseAddress)
            return "/dev/" + name;
    }
    return {};
}

} // namespace

DeviceChoice ComPortDevice(int port)
{
    return {"COM" + std::to_string(port), "/dev/ttyS" + std::to_string(port - 1)};
}

DeviceChoice IsaCardDevice(std::uint16_t baseAddress, const std::filesystem::path &sysClassTty)
{
    return {IsaKey(baseAddress), SerialPortWithIoBase(baseAddress, sysClassTty)};
}

DeviceChoice PciCardDevice()
{
    return {"PCI", "/dev/ttyS" + std::to_string(FirstAddInPort)};
}

DeviceChoice UsbConverterDevice()
{
    return {"USB", "/dev/ttyUSB0"};
}

DeviceChoice MultiCardChannelDevice(int channel)
{
    // Key and node count from different starts: channel 2 gives EUART3 and /dev/ttyS6.
    return {"EUART" + std::to_string(channel + 1), "/dev/ttyS" + std::to_string(FirstAddInPort + channel)};
}

std::string ChooseDevicePath(const DeviceChoice &choice, const DeviceMap &map)
{
    const auto mapped = map.find(choice.Key);
    return mapped != map.end() ? mapped->second : choice.DefaultPath;
}
