#include "gate/SecretFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t SecretSizeLimit = 4096;

class TDescriptor {
public:
    explicit TDescriptor(int fd) : Fd(fd) {}
    ~TDescriptor()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TDescriptor(const TDescriptor &) = delete;
    TDescriptor &operator=(const TDescriptor &) = delete;
    const int Fd;
};

} // namespace

std::optional<std::string> ReadSecretFile(const std::filesystem::path &file, std::string &error)
{
    const TDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (descriptor.Fd < 0) {
        error = file.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(descriptor.Fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = file.string() + ": not a regular file";
        return std::nullopt;
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        error = file.string() + ": refused, the group or others may read or write it (chmod 600 it)";
        return std::nullopt;
    }
    std::string text(SecretSizeLimit + 1, '\0');
    std::size_t size = 0;
    while (size < text.size()) {
        const ssize_t n = ::read(descriptor.Fd, text.data() + size, text.size() - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = file.string() + ": " + std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        size += static_cast<std::size_t>(n);
    }
    if (size > SecretSizeLimit) {
        error = file.string() + ": too large for a password";
        return std::nullopt;
    }
    text.resize(size);
    const auto lineEnd = text.find_first_of("\r\n");
    if (lineEnd != std::string::npos)
        text.resize(lineEnd);
    if (text.empty()) {
        error = file.string() + ": holds no password";
        return std::nullopt;
    }
    return text;
}
