#include "drivers/transport/DeviceMap.h"

#include "drivers/transport/DriverCode.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

std::string NormaliseDeviceKey(std::string_view key)
{
    std::string normalised;
    for (char character : key)
        if (!std::isspace(static_cast<unsigned char>(character)))
            normalised += static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    return normalised;
}

DeviceMap ParseDeviceMap(std::string_view text)
{
    DeviceMap map;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string key = NormaliseDeviceKey(line.substr(0, equals));
        const std::string_view path = Trim(line.substr(equals + 1));
        if (key.empty() || path.empty())
            continue;
        map.insert_or_assign(key, std::string(path));
    }
    return map;
}

std::int32_t LoadDeviceMap(const std::filesystem::path &file, DeviceMap &map)
{
    map.clear();
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return DriverCode::Ok;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uintmax_t>(status.st_size) > MaxDeviceMapSize) {
        ::close(descriptor);
        return DriverCode::DeviceMapUnusable;
    }
    // One byte more than allowed tells a file that grew since fstat.
    std::string text(MaxDeviceMapSize + 1, '\0');
    std::size_t length = 0;
    while (length < text.size()) {
        const ssize_t count = ::read(descriptor, text.data() + length, text.size() - length);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        length += static_cast<std::size_t>(count);
    }
    ::close(descriptor);
    if (length > MaxDeviceMapSize)
        return DriverCode::DeviceMapUnusable;
    text.resize(length);
    map = ParseDeviceMap(text);
    return DriverCode::Ok;
}
