/*
 * Builds the list of serial devices in two passes. The first follows the by-id links and remembers
 * the names of the nodes they lead to; the second scans the device folder for kernel names not yet
 * remembered, drops those without hardware and sorts the rest. Both fill their entries through
 * Describe, which adds USB details from sysfs and the user's access. The links have to come first,
 * or a linked adapter would be listed again under its node.
 */
#include "devices/SerialDeviceList.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <string_view>

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 3> KernelPrefixes{"ttyUSB", "ttyACM", "ttyS"};
// From the tty's device up to the USB device that carries maker, product and serial.
constexpr int MaxLevelsToUsbDevice = 4;

std::string FirstLine(const fs::path &file)
{
    std::string line;
    std::getline(std::ifstream(file), line);
    return line;
}

// Prefix views an entry of KernelPrefixes, not the parsed name, so it stays valid once that name
// is gone.
struct TKernelName {
    std::string_view Prefix;
    unsigned long Number = 0;
};

bool ParseKernelName(std::string_view name, TKernelName &parsed)
{
    for (std::string_view prefix : KernelPrefixes) {
        if (!name.starts_with(prefix))
            continue;
        const std::string_view digits = name.substr(prefix.size());
        // Refuses "ttyS" and "ttyS0a". Returning at once is enough, because no prefix in the table
        // begins another.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        parsed = {prefix, std::stoul(std::string(digits))};
        return true;
    }
    return false;
}

bool HasHardware(const TDeviceTree &tree, const std::string &name)
{
    std::error_code error;
    const fs::path tty = tree.SysClassTty / name;
    if (!fs::exists(tty / "device", error))
        return false;
    // A serial8250 placeholder without a UART reports type 0 (PORT_UNKNOWN).
    return !name.starts_with("ttyS") || !fs::exists(tty / "type", error) || FirstLine(tty / "type") != "0";
}

void DescribeAdapter(const TDeviceTree &tree, const std::string &name, TSerialDevice &device)
{
    std::error_code error;
    // Resolving the link first makes parent_path climb the real hardware tree instead of the class
    // folder.
    fs::path folder = fs::canonical(tree.SysClassTty / name / "device", error);
    // Level 0 is the device folder itself, so at most five folders are tried; the climb also stops
    // at the root.
    for (int level = 0; !error && level <= MaxLevelsToUsbDevice && folder.has_relative_path(); ++level) {
        if (fs::exists(folder / "idVendor", error)) {
            device.Maker = FirstLine(folder / "manufacturer");
            device.Model = FirstLine(folder / "product");
            device.SerialNumber = FirstLine(folder / "serial");
            return;
        }
        folder = folder.parent_path();
    }
}

TSerialDevice Describe(const TDeviceTree &tree, const TUserIdentity &user, const fs::path &path,
                       const fs::path &node)
{
    TSerialDevice device;
    device.Path = path.string();
    device.Device = node.string();
    // Sysfs knows the kernel's name only, so the lookup uses the node even when path is a by-id
    // link.
    DescribeAdapter(tree, node.filename().string(), device);
    device.Access = DeviceAccessOf(node, user);
    return device;
}

std::vector<fs::path> SortedEntries(const fs::path &folder)
{
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        entries.push_back(entry->path());
    // Directory order is unspecified; sorting keeps the by-id entries in the same order from one
    // call to the next.
    std::ranges::sort(entries);
    return entries;
}

} // namespace

std::vector<TSerialDevice> ListSerialDevices(const TDeviceTree &tree, const TUserIdentity &user)
{
    std::vector<TSerialDevice> devices;
    std::set<std::string> reached;
    for (const fs::path &link : SortedEntries(tree.Dev / "serial" / "by-id")) {
        std::error_code error;
        // An entry that is not a symbolic link yields an error here and is skipped.
        fs::path node = fs::read_symlink(link, error);
        if (error)
            continue;
        // A relative target counts from the link's own folder: "../../ttyUSB0" in
        // /dev/serial/by-id becomes /dev/ttyUSB0.
        if (node.is_relative())
            node = (link.parent_path() / node).lexically_normal();
        if (!fs::exists(node, error))
            continue;
        // This holds back the node in the second pass only; two links to one node are both listed.
        reached.insert(node.filename().string());
        devices.push_back(Describe(tree, user, link, node));
    }

    std::vector<std::pair<TKernelName, fs::path>> nodes;
    for (const fs::path &node : SortedEntries(tree.Dev)) {
        TKernelName name;
        const std::string file = node.filename().string();
        if (ParseKernelName(file, name) && !reached.contains(file) && HasHardware(tree, file))
            nodes.emplace_back(name, node);
    }
    // ttyUSB before ttyACM before ttyS, each in numeric order (ttyS2 before ttyS10).
    const auto rank = [](const TKernelName &name) {
        // Pairs compare by prefix position first, then by number: ttyACM3 ranks as (1, 3) and so
        // comes before ttyS0 with (2, 0).
        return std::pair(std::ranges::find(KernelPrefixes, name.Prefix) - KernelPrefixes.begin(),
                         name.Number);
    };
    std::ranges::sort(nodes, [&](const auto &a, const auto &b) { return rank(a.first) < rank(b.first); });
    for (const auto &[name, node] : nodes)
        devices.push_back(Describe(tree, user, node, node));
    return devices;
}
