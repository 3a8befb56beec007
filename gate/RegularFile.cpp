#include "gate/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<TRegularFile> TRegularFile::Open(const std::filesystem::path &file, TKind kind,
                                               std::string &error)
{
    // O_NONBLOCK: opening a FIFO for reading waits for a writer; O_NOCTTY: a terminal given by
    // mistake must not become the controlling one.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = file.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    TRegularFile opened(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = file.string() + ": not a regular file";
        return std::nullopt;
    }
    if (kind == TKind::Secret && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        error = file.string() + ": refused, the group or others may read or write it (chmod 600 it)";
        return std::nullopt;
    }
    // Reads of the regular file then block as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return opened;
}

TRegularFile::TRegularFile(TRegularFile &&other) noexcept : Fd(other.Fd)
{
    other.Fd = -1;
}

TRegularFile::~TRegularFile()
{
    if (Fd >= 0)
        ::close(Fd);
}
