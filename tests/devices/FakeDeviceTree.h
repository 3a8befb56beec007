#pragma once

// A /dev and /sys/class/tty made by the test: two USB adapters (one reached through a by-id
// link), a CDC-ACM modem, three legacy ports of which one has no UART, and a dangling by-id link.
// The device nodes are plain files of mode 0660 in the group "dialout" where the test may give
// it (root), else in the user's own group.

#include "devices/SerialDeviceList.h"
#include "tests/platform/TemporaryFolder.h"

#include <fstream>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class FakeDeviceTree {
public:
    static constexpr const char *ById = "usb-Vexa_USX-3310_A1B2C3-if00-port0";

    FakeDeviceTree()
    {
        namespace fs = std::filesystem;
        const fs::path dev = Dev(), sys = Root() / "sys";
        fs::create_directories(dev / "serial" / "by-id");
        fs::create_directories(SysClassTty());
        if (const group *dialout = ::getgrnam("dialout"); dialout != nullptr && ::geteuid() == 0)
            Group = dialout->gr_gid;
        for (const char *node :
             {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS0", "ttyS1", "ttyS10", "ttyS2", "tty0"}) {
            std::ofstream(dev / node).put('\0');
            ::chmod((dev / node).c_str(), 0660);
            if (::chown((dev / node).c_str(), static_cast<uid_t>(-1), Group) != 0)
                Group = ::getegid();
        }
        fs::create_symlink("../../ttyUSB0", dev / "serial" / "by-id" / ById);
        fs::create_symlink("../../ttyUSB7", dev / "serial" / "by-id" / "usb-gone-if00-port0");

        UsbAdapter(sys, "1-1", "ttyUSB0", "Vexa", "USX-3310", "A1B2C3", true);
        UsbAdapter(sys, "1-2", "ttyUSB1", "Prolific Technology Inc.", "USB-Serial Controller", "", true);
        UsbAdapter(sys, "1-3", "ttyACM0", "Arduino", "Uno", "8503", false);
        LegacyPort(sys, "ttyS0", "4");
        LegacyPort(sys, "ttyS1", "0");
        LegacyPort(sys, "ttyS10", "4");
        // ttyS2 and tty0 have no device behind them in sysfs.
        fs::create_directories(SysClassTty() / "ttyS2");
        fs::create_directories(SysClassTty() / "tty0");
    }

    const std::filesystem::path &Root() const { return folder_.Path(); }
    std::filesystem::path Dev() const { return Root() / "dev"; }
    std::filesystem::path SysClassTty() const { return Root() / "sys" / "class" / "tty"; }
    TDeviceTree Tree() const { return {Dev(), SysClassTty()}; }

    gid_t Group = 0; // of every device node

private:
    // The tty's device is the USB interface (ACM) or a port below it (usb-serial); the USB
    // device above carries the maker, product and serial number.
    void UsbAdapter(const std::filesystem::path &sys, const std::string &usb, const std::string &tty,
                    const std::string &maker, const std::string &product, const std::string &serial,
                    bool portBelowInterface) const
    {
        namespace fs = std::filesystem;
        const fs::path device = sys / "devices" / "pci0000:00" / "usb1" / usb;
        const fs::path interface = device / (usb + ":1.0");
        const fs::path ttyDevice = portBelowInterface ? interface / tty : interface;
        fs::create_directories(ttyDevice);
        std::ofstream(device / "idVendor") << "0403\n";
        std::ofstream(device / "manufacturer") << maker << "\n";
        std::ofstream(device / "product") << product << "\n";
        if (!serial.empty())
            std::ofstream(device / "serial") << serial << "\n";
        fs::create_directories(SysClassTty() / tty);
        fs::create_symlink(ttyDevice, SysClassTty() / tty / "device");
    }

    void LegacyPort(const std::filesystem::path &sys, const std::string &tty, const char *type) const
    {
        namespace fs = std::filesystem;
        const fs::path device = sys / "devices" / "platform" / "serial8250" / tty;
        fs::create_directories(device);
        fs::create_directories(SysClassTty() / tty);
        fs::create_symlink(device, SysClassTty() / tty / "device");
        std::ofstream(SysClassTty() / tty / "type") << type << "\n";
    }

    TemporaryFolder folder_;
};
