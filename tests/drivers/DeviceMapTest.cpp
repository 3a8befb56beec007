/*
 * Checks the path from a mapping file to the device that a driver opens. Text is parsed into a map
 * of keys and paths, loading adds the rules about which files may be read, and ChooseDevicePath
 * takes the mapped path for a device's key or else its default. Files and sysfs entries are made
 * in temporary folders, so no real port is touched.
 */
#include "abi/DriverCode.h"
#include "drivers/transport/DeviceLocation.h"
#include "drivers/transport/DeviceMapLoading.h"

#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

TEST(DeviceMap, ParsesKeysPathsAndComments)
{
    // Keys lose their blanks and become capitals, so "com 2" gives COM2, while a path keeps its
    // inner blank. The carriage return is cut off. Lines without an equals sign, without a path or
    // without a key are dropped. COM1 occurs twice and the later line wins; the last line counts
    // although no newline ends it.
    const DeviceMap map = ParseDeviceMap("# simulated module\n"
                                         "COM1 = /tmp/kvsim-com1\n"
                                         "  com 2=/dev/pts/7  \r\n"
                                         "; the ISA card\n"
                                         "isa300 = /dev/my port\n"
                                         "\n"
                                         "no equals sign here\n"
                                         "USB =\n"
                                         " = /dev/null\n"
                                         "COM1 = /dev/ttyS9\n"
                                         "EUART2 = /dev/ttyS12");
    const DeviceMap expected{{"COM1", "/dev/ttyS9"},
                             {"COM2", "/dev/pts/7"},
                             {"ISA300", "/dev/my port"},
                             {"EUART2", "/dev/ttyS12"}};
    EXPECT_EQ(map, expected);
}

TEST(DeviceMap, AMissingFileIsAnEmptyMap)
{
    TemporaryFolder folder;
    // The stale entry shows that loading replaces the content of the map and does not add to it.
    DeviceMap map{{"COM1", "/dev/stale"}};
    EXPECT_EQ(LoadDeviceMap(folder.Path() / "absent.conf", map), DriverCode::Ok);
    EXPECT_TRUE(map.empty());

    std::ofstream(folder.Path() / DeviceMapFileName) << "USB = /dev/ttyACM0\n";
    EXPECT_EQ(LoadDeviceMap(folder.Path() / DeviceMapFileName, map), DriverCode::Ok);
    EXPECT_EQ(map, (DeviceMap{{"USB", "/dev/ttyACM0"}}));
}

// Runs the load on a thread of its own, so that a hang fails the test instead of blocking it.
std::optional<std::int32_t> LoadWithin(const std::filesystem::path &file, std::chrono::seconds limit)
{
    // Shared by both threads, because after a timeout this function returns while the detached
    // thread may still be inside the load. The future of std::async would wait for the thread in
    // its destructor and so bring the hang back.
    auto result = std::make_shared<std::promise<std::int32_t>>();
    std::future<std::int32_t> loaded = result->get_future();
    std::thread([file, result] {
        DeviceMap map;
        result->set_value(LoadDeviceMap(file, map));
    }).detach();
    // An empty result equals no driver code, so a hang fails the caller's comparison.
    if (loaded.wait_for(limit) != std::future_status::ready)
        return std::nullopt;
    return loaded.get();
}

TEST(DeviceMap, OnlyARegularFileOfModestSizeIsRead)
{
    TemporaryFolder folder;
    const auto fifo = folder.Path() / "fifo.conf";
    // Opening a FIFO for reading blocks until somebody opens it for writing, and here nobody does.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto zero = folder.Path() / "zero.conf";
    // Reading /dev/zero never reaches an end, and the link makes it look like a file in the
    // folder.
    std::filesystem::create_symlink("/dev/zero", zero);
    const auto large = folder.Path() / "large.conf";
    std::ofstream(large) << std::string(MaxDeviceMapSize + 1, '#');
    const auto limit = folder.Path() / "limit.conf";
    // The first line is 19 bytes long with its newline, so the file has exactly MaxDeviceMapSize
    // bytes, the largest size still accepted.
    std::ofstream(limit) << "USB = /dev/ttyACM0\n" << std::string(MaxDeviceMapSize - 19, '#');

    for (const auto &file : {fifo, zero, large, folder.Path()})
        EXPECT_EQ(LoadWithin(file, std::chrono::seconds(5)), DriverCode::DeviceMapUnusable) << file;
    EXPECT_EQ(LoadWithin(limit, std::chrono::seconds(5)), DriverCode::Ok);
}

TEST(DeviceLocation, DefaultsAndKeysOfEveryKind)
{
    struct Case {
        DeviceChoice Choice;
        std::string Key;
        std::string DefaultPath;
    };
    // COM ports count from 1 and ttyS nodes from 0, so COM12 is ttyS11. Channels count from 0 but
    // their keys from 1: channel 3 is EUART4 and sits at ttyS4 + 3 = ttyS7.
    const Case cases[] = {
        {ComPortDevice(1), "COM1", "/dev/ttyS0"},
        {ComPortDevice(12), "COM12", "/dev/ttyS11"},
        {PciCardDevice(), "PCI", "/dev/ttyS4"},
        {UsbConverterDevice(), "USB", "/dev/ttyUSB0"},
        {MultiCardChannelDevice(0), "EUART1", "/dev/ttyS4"},
        {MultiCardChannelDevice(3), "EUART4", "/dev/ttyS7"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.Choice.Key, c.Key);
        EXPECT_EQ(c.Choice.DefaultPath, c.DefaultPath);
    }
}

TEST(DeviceLocation, IsaCardIsFoundByItsIoBase)
{
    TemporaryFolder sysClassTty;
    for (auto [name, port] :
         {std::pair{"ttyS0", "0x3F8"}, std::pair{"ttyS5", "0x2A0"}, std::pair{"ttyUSB0", "0x300"}}) {
        std::filesystem::create_directory(sysClassTty.Path() / name);
        std::ofstream(sysClassTty.Path() / name / "port") << port << "\n";
    }

    // The node is found by comparing the base with the text in each "port" file: 0x2A0 matches
    // ttyS5. The key holds the same base in hexadecimal without the prefix.
    EXPECT_EQ(IsaCardDevice(0x2A0, sysClassTty.Path()).DefaultPath, "/dev/ttyS5");
    EXPECT_EQ(IsaCardDevice(0x2A0, sysClassTty.Path()).Key, "ISA2A0");
    EXPECT_EQ(IsaCardDevice(0x3F8, sysClassTty.Path()).DefaultPath, "/dev/ttyS0");
    // Only ttyS ports sit at an I/O base; without one there is no default.
    EXPECT_EQ(IsaCardDevice(0x300, sysClassTty.Path()).DefaultPath, "");
    EXPECT_EQ(IsaCardDevice(0x300, sysClassTty.Path()).Key, "ISA300");
    EXPECT_EQ(IsaCardDevice(0x300, sysClassTty.Path() / "absent").DefaultPath, "");
}

TEST(DeviceLocation, TheMapOverridesTheDefault)
{
    const DeviceMap map{{"COM1", "/tmp/kvsim-com1"}};
    EXPECT_EQ(ChooseDevicePath(ComPortDevice(1), map), "/tmp/kvsim-com1");
    // COM2 has no line in the map and falls back to its default.
    EXPECT_EQ(ChooseDevicePath(ComPortDevice(2), map), "/dev/ttyS1");
}

} // namespace
