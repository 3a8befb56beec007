#pragma once

#include "devices/DeviceAccess.h"

#include <filesystem>
#include <string>
#include <vector>

// The folders a listing looks at; a test points them at a tree of its own.
struct TDeviceTree {
    std::filesystem::path Dev = "/dev";
    std::filesystem::path SysClassTty = "/sys/class/tty";
};

struct TSerialDevice {
    std::string Path;   // what a mapping should name: the stable by-id link where one exists
    std::string Device; // the kernel's device node, e.g. /dev/ttyUSB0
    std::string Maker;  // of a USB adapter, from sysfs; empty when unknown
    std::string Model;
    std::string SerialNumber;
    TDeviceAccess Access; // of the kernel's device node
};

// The serial devices present: first those under <dev>/serial/by-id, then the <dev>/ttyUSB*,
// ttyACM* and ttyS* nodes not reached that way which have hardware behind them (a ttyS that the
// kernel reports as type 0 is a placeholder without a UART).
std::vector<TSerialDevice> ListSerialDevices(const TDeviceTree &tree = {},
                                             const TUserIdentity &user = CurrentUser());
