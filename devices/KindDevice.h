#pragma once

#include "devices/DeviceMap.h"

#include <cstdint>
#include <filesystem>
#include <string>

// Where a kind finds its serial device: the key of the mapping file and the path used when the
// file has no line for it. An empty default means the kind has no device of its own to fall back on.
struct DeviceChoice {
    std::string Key;
    std::string DefaultPath;
};

// Kinds 0 and 5: COM port n (1..256) is /dev/ttyS<n-1>.
DeviceChoice ComPortDevice(int port);
// Kind 1: the serial port whose I/O base the kernel reports in <sysClassTty>/ttyS*/port.
DeviceChoice IsaCardDevice(std::uint16_t baseAddress,
                           const std::filesystem::path &sysClassTty = "/sys/class/tty");
// Kind 2.
DeviceChoice PciCardDevice();
// Kind 3.
DeviceChoice UsbConverterDevice();
// Kind 6: channel 0..3 is EUART1..EUART4.
DeviceChoice MultiCardChannelDevice(int channel);

// The mapped path when the map has the key, else the default.
std::string ChooseDevicePath(const DeviceChoice &choice, const DeviceMap &map);
