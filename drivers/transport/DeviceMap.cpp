#include "drivers/transport/DeviceMap.h"

#include <cctype>
#include <fstream>
#include <sstream>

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

DeviceMap LoadDeviceMap(const std::filesystem::path &file)
{
    std::ifstream stream(file);
    if (!stream)
        return {};
    std::ostringstream text;
    text << stream.rdbuf();
    return ParseDeviceMap(text.str());
}
