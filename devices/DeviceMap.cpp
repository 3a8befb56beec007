/*
 * Turns the text of a mapping file into a map from key to path. ReadDeviceMapFile loads a bounded
 * number of bytes and hands them to ParseDeviceMap, which cuts them into lines for ParseLine.
 * DeviceMapLineKey runs the same ParseLine on a single line, so both agree on which lines count.
 * Keys are stored in the form NormaliseDeviceKey gives, so a lookup has to use that form too.
 */
#include "devices/DeviceMap.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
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

// Path is a view into the text given to ParseLine, so that text must outlive it; Key owns its
// characters because normalising changes them.
struct TMapLine {
    std::string Key;
    std::string_view Path;
};

TMapLine ParseLine(std::string_view rawLine)
{
    const std::string_view line = Trim(rawLine);
    if (line.empty() || line.front() == '#' || line.front() == ';')
        return {};
    // Only the first '=' splits the line: "usb = /dev/a=b" gives the key USB and the path
    // "/dev/a=b".
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return {};
    std::string key = NormaliseDeviceKey(line.substr(0, equals));
    const std::string_view path = Trim(line.substr(equals + 1));
    if (key.empty() || path.empty())
        return {};
    return {std::move(key), path};
}

} // namespace

std::string NormaliseDeviceKey(std::string_view key)
{
    std::string normalised;
    // The casts matter where char is signed: a byte above 127 would reach isspace and toupper as a
    // negative value, which is undefined behaviour.
    for (char character : key)
        if (!std::isspace(static_cast<unsigned char>(character)))
            normalised += static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    return normalised;
}

std::string DeviceMapLineKey(std::string_view line)
{
    return ParseLine(line).Key;
}

DeviceMap ParseDeviceMap(std::string_view text)
{
    DeviceMap map;
    while (!text.empty()) {
        const auto end = text.find('\n');
        TMapLine line = ParseLine(text.substr(0, end));
        // For a last line without a newline, end is npos and end + 1 would wrap to 0, so the text
        // would never shrink and the loop never end.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.Key.empty())
            map.insert_or_assign(std::move(line.Key), std::string(line.Path));
    }
    return map;
}

TDeviceMapRead ReadDeviceMapFile(const std::filesystem::path &file, DeviceMap &map)
{
    map.clear();
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return TDeviceMapRead::Read;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uintmax_t>(status.st_size) > MaxDeviceMapSize) {
        ::close(descriptor);
        return TDeviceMapRead::Unusable;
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
        return TDeviceMapRead::Unusable;
    text.resize(length);
    map = ParseDeviceMap(text);
    return TDeviceMapRead::Read;
}
