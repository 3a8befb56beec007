/*
 * Binds a key to a device path in the text map, changing only the lines of that key.
 * BindDeviceInMap first proves that the new line can be read back, then loads the old text,
 * rebuilds it line by line and saves it through ReplaceFileAtomically. Every refusal before that
 * last call leaves the map unchanged.
 */
#include "platform/DeviceMapWriter.h"

#include "devices/DeviceMap.h"
#include "platform/AtomicFile.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace {

// Missing is treated as an empty map. Unusable means not a regular file or too large; Unreadable
// means that stat, opening or reading failed.
enum class TExisting { Read, Missing, Unusable, Unreadable };

TExisting ReadExisting(const std::filesystem::path &file, std::string &text)
{
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return errno == ENOENT ? TExisting::Missing : TExisting::Unreadable;
    // Checked before opening, since a pipe could block the read and a huge file would be loaded
    // whole.
    if (!S_ISREG(status.st_mode) || static_cast<std::uintmax_t>(status.st_size) > MaxDeviceMapSize)
        return TExisting::Unusable;
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
    if (!in.is_open() || in.bad())
        return TExisting::Unreadable;
    // Measured again because the file may have grown since stat.
    return text.size() <= MaxDeviceMapSize ? TExisting::Read : TExisting::Unusable;
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Why the line "key = path" would not read back as this key and path.
TBindResult LineFault(std::string_view key, std::string_view path)
{
    // The key ends at the first equals sign, so one inside it would split the line in the wrong
    // place.
    if (key.empty() || HasLineBreak(key) || key.find('=') != std::string_view::npos)
        return TBindResult::KeyNotWritable;
    if (path.empty())
        return TBindResult::PathEmpty;
    if (HasLineBreak(path))
        return TBindResult::PathHasLineBreak;
    const std::string line = std::string(key) + " = " + std::string(path);
    // The parser itself is the judge: the line must give back exactly this one pair. Empty paths
    // and line breaks are ruled out above, so a difference is put down to outer blanks.
    if (ParseDeviceMap(line) != DeviceMap{{std::string(key), std::string(path)}})
        return TBindResult::PathHasOuterBlanks;
    return TBindResult::Bound;
}

} // namespace

TBindResult BindDeviceInMap(const std::filesystem::path &file, std::string_view key,
                            std::string_view devicePath)
{
    // Everything below compares and writes the normalised form, so a differently spelled key finds
    // its existing line.
    const std::string normalisedKey = NormaliseDeviceKey(key);
    if (const TBindResult fault = LineFault(normalisedKey, devicePath); fault != TBindResult::Bound)
        return fault;
    const std::string newLine = normalisedKey + " = " + std::string(devicePath);
    std::string text;
    switch (ReadExisting(file, text)) {
    case TExisting::Read:
    case TExisting::Missing:
        break;
    case TExisting::Unusable:
        return TBindResult::FileUnusable;
    case TExisting::Unreadable:
        return TBindResult::FileNotWritable;
    }

    std::string result;
    bool bound = false;
    // Walks the old text as views into it, so text must stay unchanged until the loop ends.
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // Empty for a last line without a newline, so that such a line is copied exactly as it
        // was.
        const std::string_view ending = end == std::string_view::npos ? std::string_view{} : "\n";
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (DeviceMapLineKey(line) != normalisedKey) {
            result.append(line).append(ending);
        } else if (!bound) {
            // The first line of the key is replaced where it stands and keeps its CR, if any;
            // later lines of the same key match neither branch and drop out.
            result.append(newLine)
                .append(line.ends_with('\r') ? "\r" : "")
                .append(ending.empty() ? "\n" : ending);
            bound = true;
        }
    }
    if (!bound) {
        // Without this the new entry would be glued to an unterminated last line.
        if (!result.empty() && !result.ends_with('\n'))
            result += '\n';
        result += newLine + '\n';
    }
    // Not examined: if the folder could not be made, the save below fails and reports it.
    std::error_code error;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), error);
    return ReplaceFileAtomically(file, result) ? TBindResult::Bound : TBindResult::FileNotWritable;
}
