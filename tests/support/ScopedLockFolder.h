#pragma once

#include "devices/PortLockFile.h"
#include "tests/platform/TemporaryFolder.h"

#include <cstdlib>
#include <optional>
#include <string>

// A lock-file folder of the test's own (KV_LOCK_DIR) while the object lives, so that the drivers
// leave /run/lock alone.
class ScopedLockFolder {
public:
    ScopedLockFolder() : ScopedLockFolder(std::filesystem::path{}) {}
    // Points the drivers at `folder` instead, e.g. one that cannot be written.
    explicit ScopedLockFolder(const std::filesystem::path &folder)
    {
        if (const char *old = std::getenv("KV_LOCK_DIR"))
            old_ = old;
        ::setenv("KV_LOCK_DIR", folder.empty() ? folder_.Path().c_str() : folder.c_str(), 1);
    }
    ~ScopedLockFolder()
    {
        if (old_)
            ::setenv("KV_LOCK_DIR", old_->c_str(), 1);
        else
            ::unsetenv("KV_LOCK_DIR");
    }
    ScopedLockFolder(const ScopedLockFolder &) = delete;
    ScopedLockFolder &operator=(const ScopedLockFolder &) = delete;

    const TemporaryFolder &Folder() const { return folder_; }
    std::filesystem::path LockFileOf(const std::filesystem::path &device) const
    {
        return PortLockFilePath(device, PortLockFolder());
    }

private:
    TemporaryFolder folder_;
    std::optional<std::string> old_;
};
