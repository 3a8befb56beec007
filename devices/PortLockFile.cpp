#include "devices/PortLockFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Another program may remove a stale file and take the name between our attempts.
constexpr int LinkAttempts = 3;
// Ten digits, a newline, and room for the second line some programs add.
constexpr std::size_t MaxLockFileSize = 128;

enum class TLockFileState { Missing, Names, NamesNone };

struct TLockFileContent {
    TLockFileState State = TLockFileState::Missing;
    pid_t Process = 0;
};

// The PID in HDB form: blanks, then decimal digits. The file is opened without following a link
// and only read when it is a regular file: the folder is writable for everyone.
TLockFileContent ReadLockFile(const fs::path &file)
{
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return {errno == ENOENT || errno == ENOTDIR ? TLockFileState::Missing : TLockFileState::NamesNone, 0};
    struct stat status {};
    char text[MaxLockFileSize + 1] = {};
    ssize_t length = -1;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
        length = ::read(descriptor, text, MaxLockFileSize);
    ::close(descriptor);
    if (length <= 0)
        return {TLockFileState::NamesNone, 0};
    text[length] = '\0';
    const char *digits = text;
    while (*digits == ' ' || *digits == '\t')
        ++digits;
    char *end = nullptr;
    errno = 0;
    const long process = std::strtol(digits, &end, 10);
    if (end == digits || errno != 0 || process <= 0 || process != static_cast<pid_t>(process))
        return {TLockFileState::NamesNone, 0};
    return {TLockFileState::Names, static_cast<pid_t>(process)};
}

bool ProcessLives(pid_t process)
{
    return ::kill(process, 0) == 0 || errno == EPERM;
}

TPortLockHolder HolderOf(const fs::path &file)
{
    const TLockFileContent content = ReadLockFile(file);
    switch (content.State) {
    case TLockFileState::Missing:
        return {};
    case TLockFileState::NamesNone:
        return {true, 0, file};
    case TLockFileState::Names:
        if (!ProcessLives(content.Process))
            return {};
        return {true, content.Process, file};
    }
    return {};
}

// The lock's content, written to a file of its own that is complete before it gets the lock's
// name; false when the folder cannot take it.
bool WriteTemporary(const fs::path &temporary)
{
    int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0 && errno == EEXIST) {
        // Left by a killed process that had our PID.
        ::unlink(temporary.c_str());
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    }
    if (descriptor < 0)
        return false;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
    // Readable for every program that checks the lock, whatever the umask.
    const bool written = ::fchmod(descriptor, 0644) == 0 && ::write(descriptor, text, length) == length;
    if (::close(descriptor) != 0 || !written) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

fs::path PortLockFolder()
{
    if (const char *folder = std::getenv("KV_LOCK_DIR"); folder != nullptr && *folder != '\0')
        return folder;
    return "/run/lock";
}

fs::path PortLockFilePath(const fs::path &device, const fs::path &folder)
{
    std::error_code error;
    fs::path resolved = fs::canonical(device, error);
    if (error)
        resolved = device;
    return folder / ("LCK.." + resolved.filename().string());
}

TPortLockHolder PortLockHolder(const fs::path &device, const fs::path &folder)
{
    return HolderOf(PortLockFilePath(device, folder));
}

TPortLockFile::~TPortLockFile()
{
    Release();
}

TPortLockFile::TPortLockFile(TPortLockFile &&other) noexcept : file_(std::exchange(other.file_, {})) {}

TPortLockFile &TPortLockFile::operator=(TPortLockFile &&other) noexcept
{
    if (this != &other) {
        Release();
        file_ = std::exchange(other.file_, {});
    }
    return *this;
}

TPortLockFile::TTake TPortLockFile::Take(const fs::path &device, TPortLockFile &lock, const fs::path &folder)
{
    const fs::path file = PortLockFilePath(device, folder);
    fs::path temporary = file;
    temporary += ".tmp" + std::to_string(::getpid());
    if (!WriteTemporary(temporary))
        return HolderOf(file).Held ? TTake::Held : TTake::Unavailable;

    TTake result = TTake::Held;
    for (int attempt = 0; attempt < LinkAttempts; ++attempt) {
        if (::link(temporary.c_str(), file.c_str()) == 0) {
            result = TTake::Taken;
            break;
        }
        if (errno != EEXIST) {
            result = HolderOf(file).Held ? TTake::Held : TTake::Unavailable;
            break;
        }
        if (HolderOf(file).Held)
            break;
        // Stale: its process is gone. A file we may not remove leaves us without our own.
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
            result = TTake::Unavailable;
            break;
        }
    }
    ::unlink(temporary.c_str());
    if (result == TTake::Taken) {
        lock.Release();
        lock.file_ = file;
    }
    return result;
}

void TPortLockFile::Release()
{
    if (file_.empty())
        return;
    // Only while it is still ours: a forked child that exits must not remove its parent's lock.
    const TLockFileContent content = ReadLockFile(file_);
    if (content.State == TLockFileState::Names && content.Process == ::getpid())
        ::unlink(file_.c_str());
    file_.clear();
}
