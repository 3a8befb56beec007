#include "platform/DeviceMapWriter.h"

#include "devices/DeviceMap.h"
#include "platform/AtomicFile.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace {

bool ReadExisting(const std::filesystem::path &file, std::string &text)
{
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return errno == ENOENT;
    if (!S_ISREG(status.st_mode) || static_cast<std::uintmax_t>(status.st_size) > MaxDeviceMapSize)
        return false;
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad() && text.size() <= MaxDeviceMapSize;
}

bool FitsOnOneLine(std::string_view text)
{
    return !text.empty() && text.find_first_of("\r\n") == std::string_view::npos;
}

} // namespace

bool BindDeviceInMap(const std::filesystem::path &file, std::string_view key, std::string_view devicePath)
{
    const std::string normalisedKey = NormaliseDeviceKey(key);
    const std::string newLine = normalisedKey + " = " + std::string(devicePath);
    // The line must read back as this key and path, or it would bind something else.
    if (!FitsOnOneLine(normalisedKey) || !FitsOnOneLine(devicePath) ||
        normalisedKey.find('=') != std::string::npos ||
        ParseDeviceMap(newLine) != DeviceMap{{normalisedKey, std::string(devicePath)}})
        return false;
    std::string text;
    if (!ReadExisting(file, text))
        return false;

    std::string result;
    bool bound = false;
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        const std::string_view ending = end == std::string_view::npos ? std::string_view{} : "\n";
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (DeviceMapLineKey(line) != normalisedKey) {
            result.append(line).append(ending);
        } else if (!bound) {
            result.append(newLine)
                .append(line.ends_with('\r') ? "\r" : "")
                .append(ending.empty() ? "\n" : ending);
            bound = true;
        }
    }
    if (!bound) {
        if (!result.empty() && !result.ends_with('\n'))
            result += '\n';
        result += newLine + '\n';
    }
    std::error_code error;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), error);
    return ReplaceFileAtomically(file, result);
}
