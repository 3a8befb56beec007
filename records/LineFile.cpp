#include "records/LineFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TLineFile::~TLineFile()
{
    Close();
}

bool TLineFile::Open(const std::filesystem::path &path, TMode mode)
{
    Close();
    Error.clear();
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (mode == TMode::Append ? O_APPEND : O_TRUNC);
    Descriptor = ::open(path.c_str(), flags, 0644);
    if (Descriptor < 0)
        return Fail(errno);
    struct stat status {};
    if (::fstat(Descriptor, &status) != 0)
        return Fail(errno);
    Size = status.st_size;
    LineOpen = false;
    if (Size > 0) {
        char last = '\n';
        if (::pread(Descriptor, &last, 1, Size - 1) != 1)
            return Fail(errno);
        LineOpen = last != '\n';
    }
    return true;
}

bool TLineFile::WriteLine(std::string_view line)
{
    if (Descriptor < 0)
        return false;
    std::string text = LineOpen ? "\n" : "";
    text.append(line);
    text += '\n';
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(Descriptor, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A line cut short is still on the disk; the next one starts on a line of its own.
            LineOpen = written > 0;
            Size += static_cast<long long>(written);
            Error = std::strerror(n < 0 ? errno : ENOSPC);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    Size += static_cast<long long>(written);
    LineOpen = false;
    return true;
}

bool TLineFile::Sync()
{
    if (Descriptor < 0)
        return false;
    if (::fsync(Descriptor) != 0) {
        Error = std::strerror(errno);
        return false;
    }
    return true;
}

void TLineFile::Close()
{
    if (Descriptor >= 0)
        ::close(Descriptor);
    Descriptor = -1;
}

bool TLineFile::Fail(int errorNumber)
{
    Error = std::strerror(errorNumber);
    Close();
    return false;
}
