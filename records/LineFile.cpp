/*
 * Writes lines straight to a descriptor that is either opened here and closed by Close, or
 * attached and left open. Open and Attach both drop the previous descriptor and clear its error.
 * After a failed write the partial line is cut off where possible, and WriteLine refuses until the
 * next Open or Attach.
 */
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
    WriteFailed = false;
    // Reading is needed as well as writing, because the last byte is read back below.
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (mode == TMode::Append ? O_APPEND : O_TRUNC);
    Descriptor = ::open(path.c_str(), flags, 0644);
    if (Descriptor < 0)
        return Fail(errno);
    Owned = true;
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

void TLineFile::Attach(int descriptor)
{
    Close();
    Error.clear();
    WriteFailed = false;
    Descriptor = descriptor;
    Owned = false;
    // What the descriptor already holds is not examined, so Empty() is true until the first line
    // is written.
    Size = 0;
    LineOpen = false;
}

bool TLineFile::WriteLine(std::string_view line)
{
    if (Descriptor < 0 || WriteFailed)
        return false;
    // The missing line break is part of the same text, so a failed write takes it back too and
    // LineOpen stays true.
    std::string text = LineOpen ? "\n" : "";
    text.append(line);
    text += '\n';
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(Descriptor, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk.
            Error = std::strerror(n < 0 ? errno : ENOSPC);
            WriteFailed = true;
            TakeBack(written);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    Size += static_cast<long long>(written);
    LineOpen = false;
    return true;
}

void TLineFile::TakeBack(std::size_t written)
{
    if (written == 0)
        return;
    // Only a regular file whose end is where this line's bytes end: nothing another writer
    // put after them is cut, and a pipe cannot be cut at all.
    struct stat status {};
    const off_t end = ::lseek(Descriptor, 0, SEEK_CUR);
    if (end < 0 || ::fstat(Descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size != end)
        return;
    const off_t start = end - static_cast<off_t>(written);
    // The offset must follow the cut, or a later write through a shared descriptor would leave a
    // gap of zero bytes.
    if (::ftruncate(Descriptor, start) == 0)
        ::lseek(Descriptor, start, SEEK_SET);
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
    if (Descriptor >= 0 && Owned)
        ::close(Descriptor);
    Descriptor = -1;
    Owned = false;
}

bool TLineFile::Fail(int errorNumber)
{
    // The text is stored before Close, which leaves Error alone.
    Error = std::strerror(errorNumber);
    Close();
    return false;
}
