/*
 * Returns the first line of an owner-only file of at most 4096 bytes, and refuses a file that
 * cannot be read, is larger or starts with an empty line.
 */
#include "gate/SecretFile.h"

#include "gate/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr std::size_t SecretSizeLimit = 4096;

} // namespace

std::optional<std::string> ReadSecretFile(const std::filesystem::path &file, std::string &error)
{
    const auto opened = TRegularFile::Open(file, TRegularFile::TKind::Secret, error);
    if (!opened)
        return std::nullopt;
    const int fd = opened->Descriptor();
    // The one byte beyond the limit tells a file of exactly 4096 bytes from a larger one, without
    // reading the rest of it.
    std::string text(SecretSizeLimit + 1, '\0');
    std::size_t size = 0;
    // A read may give fewer bytes than asked for or be interrupted by a signal, so the loop goes
    // on to the end of the file or a full buffer.
    while (size < text.size()) {
        const ssize_t n = ::read(fd, text.data() + size, text.size() - size);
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
