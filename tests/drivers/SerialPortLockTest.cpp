// The lock files that serial programs leave in the lock folder, and the one a link holds.

#include "abi/DriverAbi.h"
#include "abi/DriverCode.h"
#include "devices/DeviceMap.h"
#include "drivers/transport/SerialPort.h"
#include "tests/support/HoldingProcess.h"
#include "tests/support/ScopedLockFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A pseudo-terminal that nobody answers on.
class Terminal {
public:
    Terminal()
    {
        // openpty takes no buffer size, so the buffer is generous. If the call fails, the
        // constructor throws and the destructor never runs, which is right because no descriptor
        // was opened.
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        path_ = name;
    }
    ~Terminal()
    {
        ::close(slave_);
        ::close(master_);
    }
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    const std::string &Path() const { return path_; }
    // What the kernel does for a real device when its last user is gone: a pseudo-terminal kept
    // open here would keep a killed link's TIOCEXCL.
    void ClearExclusive() const { ::ioctl(slave_, TIOCNXCL); }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// Builds the content a lock file is expected to hold: the PID right-aligned in ten columns and a
// newline. PID 1234 gives six spaces, "1234" and the newline.
std::string HdbLine(pid_t process)
{
    // Ten digits, the newline and the terminating zero take 12 bytes, so the longest positive PID
    // still fits.
    char line[16];
    std::snprintf(line, sizeof line, "%10d\n", static_cast<int>(process));
    return line;
}

// The PID of a process that no longer runs.
pid_t GoneProcess()
{
    // The child ends at once through _exit, which skips the exit handlers it inherited from the
    // test program. Waiting for it matters: an unreaped child stays a zombie, and its PID would
    // still count as existing.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(SerialPortLock, ALiveHolderRefusesAndAStaleLockIsTakenOver)
{
    const pid_t gone = GoneProcess();
    // Code is the expected result of Open, and it also decides which file content is expected
    // afterwards. Content that names no process counts as held, so only a readable PID of a dead
    // process frees the port.
    const struct {
        const char *Case;
        std::string Content;
        std::int32_t Code;
    } cases[] = {
        {"the process is gone", HdbLine(gone), DriverCode::Ok},
        {"gone, with the program on a second line", HdbLine(gone) + "minicom\n", DriverCode::Ok},
        {"names no process", "locked\n", DriverCode::DeviceBusy},
        {"empty: its writer may be about to write", "", DriverCode::DeviceBusy},
        {"another link of this process", HdbLine(::getpid()), DriverCode::DeviceBusy},
    };
    // Each case gets its own folder and terminal. The port is declared last, so it closes before
    // the terminal and the folder go.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        const ScopedLockFolder locks;
        const Terminal terminal;
        const auto lockFile = locks.LockFileOf(terminal.Path());
        WriteBytes(lockFile, c.Content);

        std::unique_ptr<SerialPort> port;
        EXPECT_EQ(SerialPort::Open(terminal.Path(), port), c.Code);
        // In the last case both outcomes would leave the same line in the file, since the PID is
        // our own; there only the returned code tells a refusal from a takeover.
        EXPECT_EQ(ReadBytes(lockFile), c.Code == DriverCode::Ok ? HdbLine(::getpid()) : c.Content)
            << "a stale lock becomes ours, a held one stays as it was";
    }
}

TEST(SerialPortLock, AProgramHoldingTheLockFileIsNamed)
{
    const ScopedLockFolder locks;
    const Terminal terminal;
    const auto lockFile = locks.LockFileOf(terminal.Path());
    {
        // The inner block limits the holder's life: the refusal and the holder's details are
        // checked while it runs, the takeover after its destructor has ended it.
        const HoldingProcess minicom(terminal.Path(), HoldingProcess::Lock::LockFile, lockFile);
        std::unique_ptr<SerialPort> port;
        EXPECT_EQ(SerialPort::Open(terminal.Path(), port), DriverCode::DeviceBusy);
        const TPortLockHolder holder = PortLockHolder(terminal.Path());
        EXPECT_TRUE(holder.Held);
        EXPECT_EQ(holder.Process, minicom.Pid());
        EXPECT_EQ(holder.File, lockFile);
    }
    EXPECT_FALSE(PortLockHolder(terminal.Path()).Held) << "its process is gone";
    std::unique_ptr<SerialPort> port;
    EXPECT_EQ(SerialPort::Open(terminal.Path(), port), DriverCode::Ok);
}

TEST(SerialPortLock, TheLinkHoldsItsOwnLockFileUntilClosed)
{
    const ScopedLockFolder locks;
    const Terminal terminal;
    // Named by a link, as a by-id name is: the lock is the device's.
    const auto link = locks.Folder().Path() / "usb-Vexa_USX-3310-if00-port0";
    std::filesystem::create_symlink(terminal.Path(), link);
    const auto lockFile = locks.LockFileOf(terminal.Path());
    EXPECT_EQ(lockFile.filename().string(),
              "LCK.." + std::filesystem::path(terminal.Path()).filename().string());

    std::unique_ptr<SerialPort> port;
    ASSERT_EQ(SerialPort::Open(link.string(), port), DriverCode::Ok);
    EXPECT_EQ(ReadBytes(lockFile), HdbLine(::getpid()));
    struct stat status {};
    ASSERT_EQ(::stat(lockFile.c_str(), &status), 0);
    // The mask drops the file type bits of st_mode and keeps the permissions with the set-ID and
    // sticky bits, so an unexpected special bit fails the check too.
    EXPECT_EQ(status.st_mode & 07777, 0644u) << "every program that checks it may read it";
    EXPECT_EQ(locks.Folder().Entries().size(), 2u) << "the link and the lock file, no temporary file";

    // Destroying the SerialPort is what closes the link, and the lock file must go with it.
    port.reset();
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

TEST(SerialPortLock, AKilledLinksLockIsTakenOverAsStale)
{
    const ScopedLockFolder locks;
    const Terminal terminal;
    const auto lockFile = locks.LockFileOf(terminal.Path());

    // Kept outside the block because the HoldingProcess is gone by the time its PID is compared
    // with the file.
    pid_t tool = 0;
    {
        const HoldingProcess killed([&] {
            // Left open: the kill ends it.
            std::unique_ptr<SerialPort> port;
            // release() gives up ownership, so no destructor closes the port and removes the lock
            // file when the function returns. The && makes sure that this happens only after a
            // successful Open.
            return SerialPort::Open(terminal.Path(), port) == DriverCode::Ok && port.release() != nullptr;
        });
        tool = killed.Pid();
    }
    EXPECT_EQ(ReadBytes(lockFile), HdbLine(tool)) << "a kill leaves the lock file behind";

    // Has to come before the next Open: the test's own slave descriptor keeps the terminal alive,
    // and with it the exclusive mode that the killed process set.
    terminal.ClearExclusive();
    std::unique_ptr<SerialPort> port;
    EXPECT_EQ(SerialPort::Open(terminal.Path(), port), DriverCode::Ok);
    EXPECT_EQ(ReadBytes(lockFile), HdbLine(::getpid()));
}

TEST(SerialPortLock, AProgramThatEndsWithTheLinkOpenLeavesNoLockFile)
{
    const ScopedLockFolder locks;
    const Terminal terminal;
    // The library is copied into a private folder next to a device map that assigns COM2 to the
    // terminal. Init is then called with port number 2, and the terminal's lock file shows that
    // the map was followed.
    const TemporaryFolder drivers;
    std::filesystem::copy_file(std::filesystem::path(KV_BIN_DIR) / "libkcom310.so",
                               drivers.Path() / "libkcom310.so");
    WriteBytes(drivers.Path() / DeviceMapFileName, "COM2 = " + terminal.Path() + "\n");

    // The library is loaded only in the child, so its state ends with that process. The child
    // leaves through exit, not _exit, so exit handlers and static destructors run. The test's
    // local objects are not destroyed there, so the child does not delete the folders the parent
    // still uses.
    const pid_t program = ::fork();
    if (program == 0) {
        void *library = ::dlopen((drivers.Path() / "libkcom310.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        std::int32_t handle = 0;
        const auto init =
            library != nullptr ? reinterpret_cast<KvInitValueFn>(::dlsym(library, "KCOM310_Init")) : nullptr;
        const bool opened = init != nullptr && init(&handle, 2) == DriverCode::Ok &&
                            std::filesystem::exists(locks.LockFileOf(terminal.Path()));
        // Ends without Done and without unloading the library, as a program may.
        ::exit(opened ? 0 : 1);
    }
    // With -1 WIFEXITED is false, so a waitpid that fails and leaves the value untouched stops the
    // test at the assertion.
    int status = -1;
    ::waitpid(program, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the link was open, with its lock file";
    EXPECT_FALSE(std::filesystem::exists(locks.LockFileOf(terminal.Path())));
}

TEST(SerialPortLock, WithoutAWritableLockFolderTheLinkGoesOnWithItsFlockAlone)
{
    const TemporaryFolder folder;
    WriteBytes(folder.Path() / "file", "");
    // A folder that does not exist and a plain file in its place: no lock file can be created
    // under either path. The second Open must still be refused while the first port is open.
    for (const auto &unwritable : {folder.Path() / "missing", folder.Path() / "file"}) {
        SCOPED_TRACE(unwritable);
        const ScopedLockFolder locks(unwritable);
        const Terminal terminal;
        std::unique_ptr<SerialPort> first, second;
        EXPECT_EQ(SerialPort::Open(terminal.Path(), first), DriverCode::Ok);
        EXPECT_EQ(SerialPort::Open(terminal.Path(), second), DriverCode::DeviceBusy);
    }
}

} // namespace
