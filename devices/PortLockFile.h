#pragma once

#include <filesystem>
#include <sys/types.h>

// The UUCP lock files that minicom and other serial programs take: "LCK.." and the device's base
// name in /run/lock, holding the PID as ten ASCII digits and a newline (docs/protocol.md).

// $KV_LOCK_DIR where set (so that tests need no system folder), else /run/lock.
std::filesystem::path PortLockFolder();

// The lock file of the device the path leads to, so that a by-id link and /dev/ttyUSB0 share one.
std::filesystem::path PortLockFilePath(const std::filesystem::path &device,
                                       const std::filesystem::path &folder = PortLockFolder());

// A lock file that counts: its process lives, or it names none that could be checked.
struct TPortLockHolder {
    bool Held = false;
    pid_t Process = 0; // 0 when the file names no process
    std::filesystem::path File;
};

// Who holds the device's lock file; not Held without a file or when its process is gone (stale).
TPortLockHolder PortLockHolder(const std::filesystem::path &device,
                               const std::filesystem::path &folder = PortLockFolder());

// This process's lock file of one device, removed when the object goes.
class TPortLockFile {
public:
    enum class TTake {
        Taken,
        Held,       // by a live process, or by a file that names none
        Unavailable // the folder cannot be written; the caller goes on without a lock file
    };

    TPortLockFile() = default;
    ~TPortLockFile();
    TPortLockFile(TPortLockFile &&other) noexcept;
    TPortLockFile &operator=(TPortLockFile &&other) noexcept;

    // Takes the device's lock file, created whole in one step (a complete temporary file linked
    // to its name); a stale one is removed first.
    static TTake Take(const std::filesystem::path &device, TPortLockFile &lock,
                      const std::filesystem::path &folder = PortLockFolder());

    const std::filesystem::path &File() const { return file_; }

private:
    void Release();

    std::filesystem::path file_;
};
