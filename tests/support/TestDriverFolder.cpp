/*
 * Sets up a private driver folder with one copied library, points the link layer at it, and writes
 * the COM port mapping on request.
 */
#include "tests/support/TestDriverFolder.h"

#include "link/LinkBinding.h"

#include <fstream>
#include <unistd.h>

namespace kvsim::test {

TestDriverFolder::TestDriverFolder(const std::string &libraryFile)
{
    static int made = 0;
    // Process id and counter keep parallel runs and several objects apart; leftovers under a
    // reused id are removed first.
    folder_ = std::filesystem::temp_directory_path() /
              ("kvsim-drivers-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(std::filesystem::path(KV_DRIVER_BUILD_DIR) / libraryFile,
                               folder_ / libraryFile);
    SetDriverFolder(folder_);
}

TestDriverFolder::~TestDriverFolder()
{
    // The overload with an error code keeps the destructor from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void TestDriverFolder::MapComPort(int port, const std::filesystem::path &device) const
{
    std::ofstream(folder_ / "kvdevices.conf")
        << "# the simulated module\nCOM" << port << " = " << device.string() << '\n';
}

} // namespace kvsim::test
