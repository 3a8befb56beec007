/*
 * Saves a file by writing a temporary one in the same folder and renaming it over the target.
 * ReplaceFileAtomically resolves a symbolic link, sweeps leftovers of earlier saves, then creates,
 * fills, syncs and closes the new file before the rename. A TemporaryFile guard deletes the new
 * file on each early return after its creation. The name pattern ties the parts together: the
 * process id in it lets a later save tell whose leftover it has found.
 */
#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, std::string_view content)
{
    while (!content.empty()) {
        const ssize_t count = ::write(fd, content.data(), content.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // write may take only part of the content; the loop goes on with the remainder.
        content.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// Removes the temporary file unless the save got as far as renaming it.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
    ~TemporaryFile()
    {
        // An empty path means Release was called and the name no longer belongs to this save.
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    const std::filesystem::path &Path() const { return path_; }
    void Release() { path_.clear(); }

private:
    std::filesystem::path path_;
};

// Temporary files are named ".<file>.tmp<pid>-<counter>".
std::string TemporaryNamePrefix(const std::filesystem::path &target)
{
    // Appended piece by piece: GCC 12 takes a string literal joined in front for an overlap.
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += ".tmp";
    return prefix;
}

// The process id of one of our temporary files, or nothing for any other name.
std::optional<pid_t> TemporaryFileCreator(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    name.remove_prefix(prefix.size());
    const auto dash = name.find('-');
    const auto pid = name.substr(0, dash);
    // Without a dash the counter is empty and the name is refused: for the target "a.txt",
    // ".a.txt.tmp123-4" gives 123 and ".a.txt.tmp123" gives nothing.
    const auto counter = dash == std::string_view::npos ? std::string_view{} : name.substr(dash + 1);
    const auto allDigits = [](std::string_view text) {
        // Ten digits at most keep std::stoll below from overflowing.
        return !text.empty() && text.size() <= 10 &&
               text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!allDigits(pid) || !allDigits(counter)) {
        return std::nullopt;
    }
    const auto value = std::stoll(std::string(pid));
    // Zero and negative ids must not get through, as kill would take them for process groups; the
    // upper bound protects the narrowing cast.
    if (value <= 0 || value > std::numeric_limits<pid_t>::max()) {
        return std::nullopt;
    }
    return static_cast<pid_t>(value);
}

// A save that was killed leaves its temporary file behind. Ours are removed once their process is
// gone or they are older than any save takes; a live save of another process is left alone.
void RemoveStaleTemporaries(const std::filesystem::path &target)
{
    constexpr time_t StaleAfterSeconds = 60;
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const auto prefix = TemporaryNamePrefix(target);
    // A folder that cannot be listed just ends the sweep; the save itself goes on.
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const auto name = entry->path().filename().string();
        const auto creator = TemporaryFileCreator(name, prefix);
        struct stat status {};
        // lstat does not follow links, so a symbolic link with a matching name fails the
        // regular-file test and stays, as do files of other users.
        if (!creator || ::lstat(entry->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::getuid()) {
            continue;
        }
        // Signal 0 only probes for the process. A failure other than ESRCH, such as EPERM, means
        // that it exists.
        const bool creatorGone = ::kill(*creator, 0) != 0 && errno == ESRCH;
        // Catches leftovers whose process id has since been given to another process.
        const bool old = ::time(nullptr) - status.st_mtime > StaleAfterSeconds;
        if (creatorGone || old) {
            ::unlink(entry->path().c_str());
        }
    }
}

// Returns an open descriptor, or -1 on failure, with the name tried last in temporary. The file
// must lie beside the target because rename cannot cross file systems.
int CreateTemporaryBeside(const std::filesystem::path &target, std::filesystem::path &temporary)
{
    // Shared by all threads, so that simultaneous saves in one process get different names.
    static std::atomic<unsigned> counter{0};
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TemporaryNamePrefix(target);
        name += std::to_string(::getpid());
        name += '-';
        name += std::to_string(counter++);
        temporary = folder / name;
        // O_EXCL refuses a name that already exists, even as a symbolic link; just that failure
        // leads to another attempt with the next counter.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// A rename lives in the folder's own data, so the folder is synced to make it last through a power
// loss. Failures are ignored, as the new file is already in place.
void SyncFolder(const std::filesystem::path &target)
{
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool ReplaceFileAtomically(const std::filesystem::path &file, std::string_view content,
                           const BeforeReplaceHook &beforeReplace)
{
    // Replace what a symbolic link points at, not the link itself.
    std::error_code error;
    auto target = file;
    if (std::filesystem::is_symlink(file, error)) {
        // canonical needs an existing file, so a link that points at nothing fails the save.
        target = std::filesystem::canonical(file, error);
        if (error) {
            return false;
        }
    }
    RemoveStaleTemporaries(target);
    std::filesystem::path temporaryPath;
    const int fd = CreateTemporaryBeside(target, temporaryPath);
    if (fd < 0) {
        return false;
    }
    TemporaryFile temporary(temporaryPath);
    struct stat original {};
    // If stat fails there is no mode to copy, and the file keeps the one from its creation.
    // Otherwise failing to copy the mode abandons the save.
    bool written = ::stat(target.c_str(), &original) != 0 || ::fchmod(fd, original.st_mode & 07777) == 0;
    // The content must reach the disk before the rename; otherwise a crash could leave the new
    // name on an incomplete file.
    written = written && WriteAll(fd, content) && ::fsync(fd) == 0;
    // close stands first so that it runs even after a failed write; its own error counts as well.
    written = (::close(fd) == 0) && written;
    if (!written) {
        return false;
    }
    if (beforeReplace && !beforeReplace(temporary.Path())) {
        return false;
    }
    if (::rename(temporary.Path().c_str(), target.c_str()) != 0) {
        return false;
    }
    temporary.Release();
    SyncFolder(target);
    return true;
}
