/*
 * Writes a module's settings as sections of key=value lines and reads them back strictly. The
 * table from Fields ties each key of [Block 0] to an offset in TModuleConfig; writing, parsing and
 * the naming of steps all go through it, so a field added there reaches each of them. Reading has
 * two stages: SplitSections checks the form of the lines and collects the entries, then
 * ParseConfigFile looks for the needed keys and lays their bytes over a default configuration. The
 * first error ends the reading and leaves its text in the error argument.
 */
#include "module/ConfigFile.h"

#include "abi/Windows1250.h"
#include "link/ModuleCatalogue.h"
#include "module/ConfigSteps.h"
#include "module/ModelRules.h"
#include "module/SpeedList.h"
#include "platform/AtomicFile.h"
#include "platform/TextEncoding.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view ModuleSection = "Module";
constexpr std::string_view SettingsSection = "Block 0";
constexpr std::string_view EndSection = "End";
// Files written before the end marker carry no Format key. They are still taken: every key must
// be there and the last one written is a mask of fixed width, so a cut still shows.
constexpr std::string_view FormatKey = "Format";
constexpr std::string_view CurrentFormat = "2";
constexpr std::string_view ModuleKeys[] = {"Name", "Model", "Date", FormatKey};

std::string SpeedMeaning(std::uint8_t code)
{
    // The code comes from a record that may hold any byte, so it is checked before it indexes the
    // table. The text is only a remark in the file and is dropped on reading.
    if (code >= SpeedListBaud.size())
        return "not a speed code";
    return std::to_string(SpeedListBaud[code]) + " Bd";
}

std::string RangeMeaning(std::uint8_t code)
{
    return code < RangeCode::Count ? RangeCode::Names[code] : "not a range code";
}

// One key of [Block 0]: a byte, or a 32-bit mask kept least significant byte first; a byte that
// is a code has its meaning.
struct TField {
    std::string Key;
    std::size_t Offset;
    bool Mask;
    std::string (*Meaning)(std::uint8_t code) = nullptr;
};

// The order here is the order in the file. A mask has to stay last, because a file without [End]
// shows a cut only by missing keys or a mask that is too short.
std::vector<TField> Fields()
{
    std::vector<TField> fields{{"Address", offsetof(TModuleConfig, Address), false},
                               {"BaudCode", offsetof(TModuleConfig, BaudCode), false, SpeedMeaning}};
    for (int input = 0; input < AnalogInputCount; ++input)
        fields.push_back({"AinRange" + std::to_string(input),
                          offsetof(TModuleConfig, AinRange) + static_cast<std::size_t>(input), false,
                          RangeMeaning});
    fields.push_back({"DoutInitial", offsetof(TModuleConfig, DoutInitial), true});
    fields.push_back({"DinNegation", offsetof(TModuleConfig, DinNegation), true});
    fields.push_back({"DoutNegation", offsetof(TModuleConfig, DoutNegation), true});
    return fields;
}

// The language lets any object be read and written as unsigned bytes; the offsets from Fields
// count from this address.
std::uint8_t *Bytes(TModuleConfig &config)
{
    return reinterpret_cast<std::uint8_t *>(&config);
}

const std::uint8_t *Bytes(const TModuleConfig &config)
{
    return reinterpret_cast<const std::uint8_t *>(&config);
}

std::string MaskText(const std::uint8_t *bytes)
{
    // The bytes FF, FF, 00, 00 give 0x0000FFFF. The top byte is made unsigned before the shift,
    // since as an int it could run into the sign bit.
    const std::uint32_t mask =
        bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
    // Two characters for "0x", eight digits and the closing zero.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", mask);
    return text;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Exactly "0x" and eight hexadecimal digits: a cut value never passes as a shorter mask.
std::optional<std::uint32_t> ParseMask(std::string_view text)
{
    if (text.size() != 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    std::uint32_t mask = 0;
    for (const char c : text.substr(2)) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return std::nullopt;
        mask = (mask << 4) | static_cast<std::uint32_t>(digit);
    }
    return mask;
}

// One to three decimal digits, 0..255.
std::optional<std::uint8_t> ParseByte(std::string_view text)
{
    // The limit of three digits also keeps the sum at 999 or less, so it cannot overflow. Leading
    // zeros pass: 007 is 7.
    if (text.empty() || text.size() > 3)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// Changes only the letters A to Z, whatever the locale, and leaves the bytes of other UTF-8
// characters as they are.
std::string Folded(std::string_view text)
{
    std::string folded(text);
    for (char &c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

std::string_view Trimmed(std::string_view text)
{
    // The carriage return is among the blanks so that files with Windows line ends read the same.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A value with blanks at either end is written in quotes, as the profile functions read it.
std::string_view Unquoted(std::string_view value)
{
    // A lone quote is shorter than a pair and stays as it is. Just one pair is taken off, the one
    // that Quoted put on.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

std::string Quoted(const std::string &value)
{
    // A value that begins with a quote is wrapped as well, or Unquoted could take its own quotes:
    // "A" is written as ""A"" and comes back as "A".
    if (!value.empty() && (value.front() == ' ' || value.back() == ' ' || value.front() == '"'))
        return '"' + value + '"';
    return value;
}

// The value of a key and the line it stood on.
struct TEntry {
    std::string Value;
    int Line = 0;
};
using TSection = std::map<std::string, TEntry>; // by folded key

// Every section but [Module] is checked against Fields. [End] does not get here, because
// SplitSections refuses a key line after it.
bool IsKnownKey(std::string_view section, std::string_view foldedKey)
{
    if (section == ModuleSection) {
        for (const std::string_view key : ModuleKeys) {
            if (Folded(key) == foldedKey)
                return true;
        }
        return false;
    }
    for (const TField &field : Fields()) {
        if (Folded(field.Key) == foldedKey)
            return true;
    }
    return false;
}

// Returns the constant and not the text found, so that [end] and [End] meet under one map key and
// the key does not depend on the life of the text.
std::optional<std::string_view> KnownSection(std::string_view name)
{
    for (const std::string_view known : {ModuleSection, SettingsSection, EndSection}) {
        if (Folded(known) == Folded(name))
            return known;
    }
    return std::nullopt;
}

std::string AtLine(int line)
{
    return "line " + std::to_string(line) + ": ";
}

// The sections of the text, every line checked for its form.
std::optional<std::map<std::string_view, TSection>> SplitSections(std::string_view text, bool &ended,
                                                                  std::string &error)
{
    std::map<std::string_view, TSection> sections;
    std::optional<std::string_view> current;
    ended = false;
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        // Without a further line break end is npos and substr takes the rest, so a last line that
        // is not closed is read like the others.
        const std::string_view line = Trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before blank and comment lines are skipped, so that the number in a message is
        // the one an editor shows.
        ++number;
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (ended) {
            error = AtLine(number) + "nothing may follow [End]";
            return std::nullopt;
        }
        if (line.front() == '[') {
            // A lone "[" does not end in "]", so at least two characters are there when the
            // brackets are cut off.
            const auto name =
                line.back() == ']' ? KnownSection(Trimmed(line.substr(1, line.size() - 2))) : std::nullopt;
            if (!name) {
                error = AtLine(number) + std::string(line) + " is not a section of this file";
                return std::nullopt;
            }
            if (sections.count(*name) != 0) {
                error = AtLine(number) + "[" + std::string(*name) + "] appears twice";
                return std::nullopt;
            }
            // Creates the section even if no key follows; otherwise a second heading after an
            // empty first one would go unnoticed.
            sections[*name];
            current = name;
            ended = *name == EndSection;
            continue;
        }
        // The first equals sign divides the line, so a module name may contain further ones.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || !current) {
            error = AtLine(number) + "\"" + std::string(line) + "\" is not a key=value line of a section";
            return std::nullopt;
        }
        const std::string_view key = Trimmed(line.substr(0, equals));
        const std::string folded = Folded(key);
        if (!IsKnownKey(*current, folded)) {
            error = AtLine(number) + "[" + std::string(*current) + "] has no key " + std::string(key);
            return std::nullopt;
        }
        TSection &section = sections[*current];
        if (section.count(folded) != 0) {
            error = AtLine(number) + std::string(key) + " appears twice";
            return std::nullopt;
        }
        // The line "AinRange0=4 ; 0 - 20mA" leaves the value 4, while a semicolon in a module name
        // is kept.
        std::string_view value = Trimmed(line.substr(equals + 1));
        // Bytes and masks hold no ';': what follows one is the comment that names a code.
        if (*current == SettingsSection)
            value = Trimmed(value.substr(0, value.find(';')));
        section[folded] = {std::string(Unquoted(value)), number};
    }
    return sections;
}

// A text that is not UTF-8 was typed in a Windows-1250 editor.
std::string AsUtf8(const std::string &text)
{
    return IsValidUtf8(text) ? text : Windows1250ToUtf8(text);
}

std::string Described(const std::filesystem::path &file)
{
    return file == "-" ? std::string("standard input") : file.string();
}

// At most the limit and one byte more, so that a larger file is known as such.
bool ReadBounded(int descriptor, std::string &text, std::string &error)
{
    text.clear();
    char block[8192];
    // Ends once the text has passed the limit, by one block at most. That still returns true;
    // ParseConfigFile then refuses the text for its size.
    while (text.size() <= ConfigFileSizeLimit) {
        const ssize_t n = ::read(descriptor, block, sizeof block);
        // A signal interrupted the call before it read anything; the read is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (n == 0)
            return true;
        text.append(block, static_cast<std::size_t>(n));
    }
    return true;
}

std::string TooLarge()
{
    return "larger than " + std::to_string(ConfigFileSizeLimit / 1024) + " KiB, no settings file";
}

} // namespace

std::vector<TConfigStep> KnownSettingsSteps()
{
    std::vector<TConfigStep> steps = AddressAndSpeedSteps();
    for (const auto &group : {AnalogRangeSteps(), DigitalConfigSteps()})
        steps.insert(steps.end(), group.begin(), group.end());
    return steps;
}

// A mask spans four steps, so its bytes are told apart by number: the third byte of DinNegation is
// "DinNegation byte 2". A step outside the table is named by its memory address.
std::string StepFieldName(const TConfigStep &step)
{
    for (const TField &field : Fields()) {
        if (field.Mask && step.RecordOffset >= field.Offset && step.RecordOffset < field.Offset + 4)
            return field.Key + " byte " + std::to_string(step.RecordOffset - field.Offset);
        if (!field.Mask && step.RecordOffset == field.Offset)
            return field.Key;
    }
    return "byte " + std::to_string(step.MemoryAddress);
}

std::vector<TConfigKey> ConfigKeys(const TModuleConfig &config)
{
    std::vector<TConfigKey> keys;
    const std::uint8_t *bytes = Bytes(config);
    for (const TField &field : Fields()) {
        const std::uint8_t *at = bytes + field.Offset;
        // to_string takes the byte as an int and so writes its number, not a character.
        keys.push_back({field.Key, field.Mask ? MaskText(at) : std::to_string(*at), field.Mask,
                        field.Meaning != nullptr ? field.Meaning(*at) : std::string()});
    }
    return keys;
}

// A line break in a name would start a new line in the file and spoil its form, so each control
// character becomes a question mark. The cast matters where char is signed: without it the bytes
// of non-ASCII characters would be negative and be replaced too.
std::string ModuleNameForFile(const std::string &moduleName)
{
    std::string name = moduleName;
    for (char &c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return name;
}

std::string ConfigFileText(const TConfigFile &content)
{
    // The model is worked out from the cleaned name. ParseConfigFile demands the Model key but
    // does not use its value.
    const std::string name = ModuleNameForFile(content.ModuleName);
    std::string text = "[Module]\nName=" + Quoted(name) + "\nModel=" + Quoted(ModelOf(name)) +
                       "\nDate=" + Quoted(ModuleNameForFile(content.Date)) + "\n" + std::string(FormatKey) +
                       "=" + std::string(CurrentFormat) + "\n\n[Block 0]\n";
    for (const TConfigKey &key : ConfigKeys(content.Config))
        text += key.Key + "=" + key.Text + (key.Meaning.empty() ? "" : " ; " + key.Meaning) + "\n";
    // [End] comes last, so its presence shows that the text before it was not cut short.
    return text + "\n[End]\n";
}

bool SaveConfigFile(const std::filesystem::path &file, const TConfigFile &content, std::string &error)
{
    if (!ReplaceFileAtomically(file, ConfigFileText(content))) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

std::optional<TConfigFile> ParseConfigFile(std::string_view text, std::string &error)
{
    // Also catches what LoadConfigFile cannot measure beforehand, such as input from a pipe.
    if (text.size() > ConfigFileSizeLimit) {
        error = TooLarge();
        return std::nullopt;
    }
    // Some editors put the UTF-8 byte order mark first; left in place it would hide the first
    // heading.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    bool ended = false;
    const auto sections = SplitSections(text, ended, error);
    if (!sections)
        return std::nullopt;
    // A section that is absent counts as empty, so it is reported through its first missing key.
    const auto section = [&](std::string_view name) -> const TSection & {
        static const TSection none;
        const auto found = sections->find(name);
        return found == sections->end() ? none : found->second;
    };
    const TSection &module = section(ModuleSection);
    if (const auto format = module.find(Folded(FormatKey)); format != module.end()) {
        if (format->second.Value != CurrentFormat) {
            error = AtLine(format->second.Line) + "Format " + format->second.Value +
                    " is not known: written by a newer kvctl?";
            return std::nullopt;
        }
        // Asked only of files that carry a Format key. A file cut before that line gets past this
        // point, but then lacks the keys of [Block 0], which are written after it.
        if (!ended) {
            error = "[End] is missing: the file is cut short";
            return std::nullopt;
        }
    }
    for (const std::string_view key : ModuleKeys) {
        if (key != FormatKey && module.count(Folded(key)) == 0) {
            error = "[Module] " + std::string(key) + " is missing";
            return std::nullopt;
        }
    }
    TConfigFile content;
    content.Config = DefaultModuleConfig(); // in the bytes the file does not carry
    // The loop above has made sure of both keys, so at cannot throw here.
    content.ModuleName = AsUtf8(module.at("name").Value);
    content.Date = AsUtf8(module.at("date").Value);
    const TSection &settings = section(SettingsSection);
    std::uint8_t *bytes = Bytes(content.Config);
    for (const TField &field : Fields()) {
        const auto found = settings.find(Folded(field.Key));
        if (found == settings.end()) {
            error = "[Block 0] " + field.Key + " is missing";
            return std::nullopt;
        }
        const TEntry &entry = found->second;
        if (field.Mask) {
            const auto mask = ParseMask(entry.Value);
            if (!mask) {
                error = AtLine(entry.Line) + field.Key + " = " + entry.Value +
                        " is not a mask of 0x and eight hexadecimal digits such as 0x0000FFFF";
                return std::nullopt;
            }
            // The reverse of MaskText, least significant byte first: 0x0000FFFF is stored as FF,
            // FF, 00, 00.
            for (std::size_t byte = 0; byte < 4; ++byte)
                bytes[field.Offset + byte] = static_cast<std::uint8_t>(*mask >> (8 * byte));
            continue;
        }
        const auto value = ParseByte(entry.Value);
        if (!value) {
            error = AtLine(entry.Line) + field.Key + " = " + entry.Value + " is not a byte 0..255";
            return std::nullopt;
        }
        // Only the limits of a byte are checked here, so a range code such as 7, which has no name
        // in the table, is taken over as it stands.
        bytes[field.Offset] = *value;
    }
    return content;
}

std::optional<TConfigFile> LoadConfigFile(const std::filesystem::path &file, std::string &error)
{
    const std::string name = Described(file);
    const bool standardInput = file == "-";
    // A single dash as the path means standard input.
    const int descriptor = standardInput ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        error = name + ": " + (errno == ENOENT ? std::string("no such file") : std::strerror(errno));
        return std::nullopt;
    }
    std::string text;
    struct stat status {};
    // The tests below run from cheap to costly and the first that fails sets the message. A folder
    // can be opened for reading, so it has to be recognised here, and the size in the status is
    // meaningful just for a regular file; other input is bounded while it is read.
    bool read = false;
    if (::fstat(descriptor, &status) != 0)
        error = name + ": " + std::strerror(errno);
    else if (S_ISDIR(status.st_mode))
        error = name + ": a folder, no file";
    else if (S_ISREG(status.st_mode) && static_cast<std::uintmax_t>(status.st_size) > ConfigFileSizeLimit)
        error = name + ": " + TooLarge();
    else if (!ReadBounded(descriptor, text, error))
        error = name + ": cannot be read: " + error;
    else
        read = true;
    // Standard input was not opened here, so it stays open for the rest of the program.
    if (!standardInput)
        ::close(descriptor);
    if (!read)
        return std::nullopt;
    auto content = ParseConfigFile(text, error);
    if (!content)
        error = name + ": " + error;
    return content;
}

// Keeps the order of KnownSettingsSteps: address and speed, then ranges, then the digital masks.
// Bytes that no step covers are not compared, so an empty list does not prove two records
// identical.
std::vector<TConfigStep> DifferingSteps(const TModuleConfig &from, const TModuleConfig &to)
{
    std::vector<TConfigStep> steps;
    for (const TConfigStep &step : KnownSettingsSteps()) {
        if (RecordByte(from, step) != RecordByte(to, step))
            steps.push_back(step);
    }
    return steps;
}
