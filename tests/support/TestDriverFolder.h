#pragma once

#include <filesystem>
#include <string>

namespace kvsim::test {

// A folder of its own holding a copy of one real driver library and its mapping file, made the
// folder the link layer loads drivers from; removed again with the object.
class TestDriverFolder {
public:
    explicit TestDriverFolder(const std::string &libraryFile);
    ~TestDriverFolder();
    TestDriverFolder(const TestDriverFolder &) = delete;
    TestDriverFolder &operator=(const TestDriverFolder &) = delete;

    const std::filesystem::path &Path() const { return folder_; }
    // Points COM port `port` of kinds 0 and 5 at the device.
    void MapComPort(int port, const std::filesystem::path &device) const;

private:
    std::filesystem::path folder_;
};

} // namespace kvsim::test
