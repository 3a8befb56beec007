/*
 * Checks that BindDeviceInMap sets the path of one key in a text file and leaves the other lines
 * as they were. Input that it refuses gives a result code and an unchanged file. The last test
 * rebinds a key over and over while a second thread reads, to show that a reader finds either the
 * old map or the new one.
 */
#include "platform/DeviceMapWriter.h"

#include "devices/DeviceMap.h"
#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>

namespace {

TEST(DeviceMapWriter, BindsTheKeyAndKeepsEveryOtherLine)
{
    const struct {
        const char *Name;
        // A null Before means that neither the file nor its folders exist, so binding has to
        // create them.
        const char *Before;
        const char *After;
    } cases[] = {
        {"no file yet", nullptr, "COM1 = /dev/serial/by-id/usb-x\n"},
        {"appended after other lines", "# my ports\r\nUSB = /dev/ttyUSB1\r\n; old\nEUART2 = /dev/ttyS9",
         "# my ports\r\nUSB = /dev/ttyUSB1\r\n; old\nEUART2 = /dev/ttyS9\nCOM1 = /dev/serial/by-id/usb-x\n"},
        {"replaced in place, a later line for the key dropped",
         "com 1 = /dev/ttyS0\r\n# keep me\ncom1=/tmp/old\nUSB = /dev/ttyACM0\n",
         "COM1 = /dev/serial/by-id/usb-x\r\n# keep me\nUSB = /dev/ttyACM0\n"},
        {"a commented-out line of the key stays a comment", "#COM1 = /dev/ttyS3\n",
         "#COM1 = /dev/ttyS3\nCOM1 = /dev/serial/by-id/usb-x\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TemporaryFolder folder;
        const auto file = folder.Path() / "config" / "Ostracfg" / DeviceMapFileName;
        if (c.Before != nullptr) {
            std::filesystem::create_directories(file.parent_path());
            WriteBytes(file, c.Before);
        }
        // The key is matched regardless of case and inner blanks, so "com 1" and "com1" are both
        // lines of "Com1", and it is written as COM1. A replaced line keeps its own line ending,
        // here \r\n.
        ASSERT_EQ(BindDeviceInMap(file, "Com1", "/dev/serial/by-id/usb-x"), TBindResult::Bound);
        EXPECT_EQ(ReadBytes(file), c.After);
        EXPECT_EQ(ParseDeviceMap(ReadBytes(file)).at("COM1"), "/dev/serial/by-id/usb-x");
        // Counts the folder's entries; only the map itself may remain.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1)
            << "no temporary file left";
    }
}

TEST(DeviceMapWriter, RefusesWhatItCannotWriteFaithfully)
{
    const TemporaryFolder folder;
    const auto file = folder.Path() / DeviceMapFileName;
    const std::string before = "USB = /dev/ttyUSB1\n";
    WriteBytes(file, before);
    // Written as it stands, the path with a line break would add a second line that binds COM2.
    const struct {
        const char *Key;
        const char *Path;
        TBindResult Result;
    } cases[] = {
        {"COM1", "", TBindResult::PathEmpty},
        {"COM1", "/dev/tty\nCOM2 = /x", TBindResult::PathHasLineBreak},
        {"COM1", "/dev/ttyS0\r", TBindResult::PathHasLineBreak},
        {"COM1", " /dev/ttyS0", TBindResult::PathHasOuterBlanks},
        {"COM1", "/dev/serial/by-id/usb-Vexa_USX\t", TBindResult::PathHasOuterBlanks},
        {"", "/dev/ttyS0", TBindResult::KeyNotWritable},
        {"CO=M1", "/dev/ttyS0", TBindResult::KeyNotWritable},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BindDeviceInMap(file, c.Key, c.Path), c.Result) << c.Key << " " << c.Path;
    EXPECT_EQ(ReadBytes(file), before);

    const auto large = folder.Path() / "large.conf";
    // One byte over the limit, and nothing but a comment, so only the size can cause the refusal.
    WriteBytes(large, std::string(MaxDeviceMapSize + 1, '#'));
    EXPECT_EQ(BindDeviceInMap(large, "COM1", "/dev/ttyS0"), TBindResult::FileUnusable);
    EXPECT_EQ(BindDeviceInMap(folder.Path(), "COM1", "/dev/ttyS0"), TBindResult::FileUnusable) << "a folder";
    // The map's parent is a regular file here, so no folder can be made there.
    EXPECT_EQ(BindDeviceInMap(file / "below", "COM1", "/dev/ttyS0"), TBindResult::FileNotWritable)
        << "a file where its folder should be";
}

TEST(DeviceMapWriter, AReaderNeverSeesAHalfWrittenMap)
{
    const TemporaryFolder folder;
    const auto file = folder.Path() / DeviceMapFileName;
    // Long enough that a write in place would be seen in pieces.
    const std::string comments(40000, '#');
    WriteBytes(file, comments + "\nUSB = /dev/ttyUSB1\nCOM1 = /dev/ttyS0\n");
    // Differs from the 0644 that a new file gets under the common umask of 022, so a lost mode
    // would show at the end.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            const DeviceMap map = ParseDeviceMap(ReadBytes(file));
            const auto usb = map.find("USB");
            // Adds 1 for each read that does not show exactly two keys with USB intact; COM1 may
            // have either path.
            torn += map.size() != 2 || usb == map.end() || usb->second != "/dev/ttyUSB1";
        }
    });
    // The two paths alternate and the file starts with the other one, so each of the 200 calls
    // changes the content and its length.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(BindDeviceInMap(file, "COM1", i % 2 ? "/dev/ttyS0" : "/dev/serial/by-id/usb-Vexa-port0"),
                  TBindResult::Bound);
    // Has to come before the join, since the reader loops until it sees this flag.
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u) << "the file keeps its permissions";
}

} // namespace
