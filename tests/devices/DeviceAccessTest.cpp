/*
 * Checks how the processes that hold a device are found, and which mapping files belong to a
 * library folder. The first test opens a plain file from another process and looks it up by its
 * path and by a link. The mapping tests redirect XDG_CONFIG_HOME to a temporary folder before any
 * lookup, so the real user's map is neither read nor changed.
 */
#include "devices/DeviceAccess.h"
#include "devices/DeviceMapFiles.h"
#include "tests/platform/TemporaryFolder.h"
#include "tests/support/HoldingProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

TEST(DeviceAccess, FindsTheProcessHoldingADevice)
{
    const TemporaryFolder folder;
    const auto device = folder.Path() / "ttyFAKE";
    WriteBytes(device, "");
    const auto link = folder.Path() / "by-id";
    std::filesystem::create_symlink(device, link);
    // Nobody has the file open yet, so the one entry found later can only come from the holder.
    EXPECT_TRUE(ProcessesHolding(device).empty());

    const HoldingProcess holder(device);
    // Named by a link, as the mapping file may name it.
    const auto holders = ProcessesHolding(link);
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].Process, holder.Pid());
    EXPECT_FALSE(holders[0].Name.empty());
    EXPECT_TRUE(ProcessesHolding(folder.Path() / "absent").empty());
}

// Replaces XDG_CONFIG_HOME for one scope. The environment belongs to the whole process, so two of
// these must not overlap on different threads.
class ScopedConfigHome {
public:
    explicit ScopedConfigHome(const std::filesystem::path &folder)
    {
        // Copied into a string at once, because the setenv below may invalidate the pointer that
        // getenv returned.
        if (const char *old = std::getenv("XDG_CONFIG_HOME"))
            old_ = old;
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~ScopedConfigHome()
    {
        if (old_)
            ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

private:
    // Empty when the variable was not set, which differs from set to an empty text: the destructor
    // then removes it.
    std::optional<std::string> old_;
};

TEST(DeviceMapFiles, ASharedLibraryFolderReadsAndWritesTheUsersMap)
{
    const TemporaryFolder library, config;
    const ScopedConfigHome home(config.Path());
    const auto userMap = config.Path() / "Ostracfg" / DeviceMapFileName;

    // A folder of the user's own: only the file beside the library.
    EXPECT_EQ(DeviceMapFilesOf(library.Path()), std::vector{library.Path() / DeviceMapFileName});
    EXPECT_EQ(DeviceMapFileToWrite(library.Path()), library.Path() / DeviceMapFileName);

    EXPECT_TRUE(IsSharedFolder(KV_INSTALLED_DRIVER_FOLDER)) << "also for root";
    // The user's file comes last, so that its lines are read after the shared ones and win.
    EXPECT_EQ(DeviceMapFilesOf(KV_INSTALLED_DRIVER_FOLDER).back(), userMap);
    EXPECT_EQ(DeviceMapFileToWrite(KV_INSTALLED_DRIVER_FOLDER), userMap);
}

TEST(DeviceMapFiles, TheUsersLinesOverrideTheSharedOnes)
{
    const TemporaryFolder config;
    const ScopedConfigHome home(config.Path());
    std::filesystem::create_directories(config.Path() / "Ostracfg");
    WriteBytes(config.Path() / "Ostracfg" / DeviceMapFileName, "com1 = /dev/ttyUSB3\n");

    DeviceMap map;
    ASSERT_EQ(ReadDeviceMaps(KV_INSTALLED_DRIVER_FOLDER, map), TDeviceMapRead::Read);
    // The file says "com1", the map holds "COM1": keys are stored in capitals.
    EXPECT_EQ(map.at("COM1"), "/dev/ttyUSB3");

    std::filesystem::remove(config.Path() / "Ostracfg" / DeviceMapFileName);
    // A folder in place of the file cannot be read as a map. The COM1 entry from the first read
    // must be gone as well.
    std::filesystem::create_directory(config.Path() / "Ostracfg" / DeviceMapFileName);
    EXPECT_EQ(ReadDeviceMaps(KV_INSTALLED_DRIVER_FOLDER, map), TDeviceMapRead::Unusable);
    EXPECT_TRUE(map.empty());
}

} // namespace
