/*
 * Loads an INI file as a list of lines that keep their own bytes and line endings, and edits that
 * list in memory until a save writes it out. There is no index: each read or write scans the lines
 * again, first for the section's range and then for the key inside it. The constructor settles the
 * encoding once; Decode and Encode then depend on it, so names are compared as folded UTF-8
 * whatever bytes the file holds. A file that could not be read leaves an empty document that
 * SaveAs refuses.
 */
#include "platform/IniFile.h"

#include "abi/Windows1250.h"
#include "platform/AtomicFile.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view Blanks = " \t";

std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(Blanks);
    return text.substr(first, last - first + 1);
}

// Text after the first ']' is ignored, so "[ Motor ] ; left" gives "Motor". "[]" gives an empty
// name, not nullopt, and so still ends the section before it.
std::optional<std::string_view> SectionName(std::string_view line)
{
    const auto trimmed = Trim(line);
    if (!trimmed.starts_with('[')) {
        return std::nullopt;
    }
    const auto close = trimmed.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return Trim(trimmed.substr(1, close - 1));
}

// The views point into the line that was parsed and die with its text. valueStart is an offset
// into the untrimmed line, which lets WriteString keep everything before the value.
struct KeyLine {
    std::string_view key;
    std::string_view value;
    std::size_t valueStart;
};

// Splits at the first '=', so a value may hold further ones. In "Speed = 10" the key is "Speed",
// the value "10" and valueStart 8.
std::optional<KeyLine> ParseKeyLine(std::string_view line)
{
    const auto trimmed = Trim(line);
    if (trimmed.empty() || trimmed.starts_with(';') || trimmed.starts_with('[')) {
        return std::nullopt;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    const auto key = Trim(line.substr(0, equals));
    if (key.empty()) {
        return std::nullopt;
    }
    // With nothing but blanks after '=', the value starts at the end of the line, so a new value
    // goes behind those blanks.
    auto valueStart = line.find_first_not_of(Blanks, equals + 1);
    if (valueStart == std::string_view::npos) {
        valueStart = line.size();
    }
    return KeyLine{key, Trim(line.substr(equals + 1)), valueStart};
}

// The profile functions drop one pair of matching quotes around a value.
std::string_view Unquote(std::string_view value)
{
    // The length check keeps a lone quote from matching itself as both ends of a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The sign is taken before the prefix, so "-$10" is read as -16. A sign or prefix without digits
// gives no value.
std::optional<std::int32_t> ParseInteger(std::string_view text)
{
    bool negative = false;
    if (text.starts_with('+') || text.starts_with('-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    unsigned base = 10;
    if (text.starts_with('$')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    for (const char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // The magnitude is at most 0xFFFFFFFF before this step, so one more digit cannot overflow
        // 64 bits, however long the text is.
        magnitude = magnitude * base + digit;
        if (magnitude > 0xFFFFFFFFu) {
            return std::nullopt;
        }
    }
    // A negative decimal may be one larger in magnitude: "-2147483648" passes, "2147483648" does
    // not.
    if (base == 10 && magnitude > (negative ? 0x80000000u : 0x7FFFFFFFu)) {
        return std::nullopt;
    }
    // Hexadecimal spells the 32-bit pattern, so "$FFFFFFFF" is -1.
    const auto pattern = static_cast<std::uint32_t>(magnitude);
    // Negating as unsigned wraps instead of overflowing: 0x80000000 stays as it is, which is the
    // pattern of the lowest 32-bit integer.
    return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
}

bool HoldsLineBreak(std::string_view text)
{
    // The explicit length 3 keeps the NUL in the set; a view made from the bare literal would end
    // before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool IsWritableSection(std::string_view section)
{
    return !Trim(section).empty() && !HoldsLineBreak(section) && section.find(']') == std::string_view::npos;
}

// A key starting with ';' or '[' is refused because ParseKeyLine would skip the written line as a
// comment or a header, and the key could not be found again.
bool IsWritableKey(std::string_view key)
{
    const auto trimmed = Trim(key);
    return !trimmed.empty() && !HoldsLineBreak(key) && key.find('=') == std::string_view::npos &&
           !trimmed.starts_with(';') && !trimmed.starts_with('[');
}

enum class ReadResult : std::uint8_t { Read, Missing, Failed };

// Appends to content, which may hold part of the file when the result is Failed.
ReadResult ReadWholeFile(const std::filesystem::path &file, std::string &content)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a file that is not there counts as missing. Any other error makes the document
        // unreadable, so an existing file is not replaced by an empty one.
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    char buffer[8192];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0) {
            break;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return ReadResult::Failed;
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return ReadResult::Read;
}

// The name a line contributes to the encoding vote: its section or its key. Comments, blank lines
// and lines without '=' give none.
std::optional<std::string_view> LineName(std::string_view line)
{
    if (const auto section = SectionName(line)) {
        return section;
    }
    if (const auto keyLine = ParseKeyLine(line)) {
        return keyLine->key;
    }
    return std::nullopt;
}

// The section and key names decide, never a comment or a value: one byte typed in another
// editor must not turn a UTF-8 file into Windows-1250 and hide every name the tool looks for.
// Windows-1250 text with letters beyond ASCII is hardly ever valid UTF-8, so each such name votes.
IniFileEncoding EncodingOfNames(const std::vector<std::string_view> &lines)
{
    int utf8Names = 0;
    int cp1250Names = 0;
    for (const auto line : lines) {
        const auto name = LineName(line);
        // Pure ASCII names read the same in both encodings, so they have no vote.
        if (!name ||
            std::ranges::all_of(*name, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            continue;
        }
        ++(IsValidUtf8(*name) ? utf8Names : cp1250Names);
    }
    // A tie goes to Windows-1250, zero to zero included, as when the only letters beyond ASCII
    // stand in comments or values.
    return utf8Names > cp1250Names ? IniFileEncoding::Utf8 : IniFileEncoding::Cp1250;
}

} // namespace

// A missing file returns early with the defaults: readable, UTF-8 and "\n" endings, so it can be
// filled and saved as a new file.
IniFile::IniFile(std::filesystem::path file) : file_(std::move(file))
{
    std::string content;
    switch (ReadWholeFile(file_, content)) {
    case ReadResult::Missing:
        return;
    case ReadResult::Failed:
        readable_ = false;
        return;
    case ReadResult::Read:
        break;
    }
    // The mark is taken off so that it does not hide a '[' or become part of a key on the first
    // line; Serialise puts it back.
    if (content.starts_with(Utf8Bom)) {
        encoding_ = IniFileEncoding::Utf8WithBom;
        content.erase(0, Utf8Bom.size());
    }
    std::size_t start = 0;
    while (start < content.size()) {
        const auto newline = content.find('\n', start);
        // A last line without a line break keeps an empty ending, so saving does not add one. A
        // file that ends in a line break gets no extra empty line.
        if (newline == std::string::npos) {
            lines_.push_back({content.substr(start), {}});
            break;
        }
        // The '\r' goes into the ending, because Trim does not remove it and it would otherwise
        // stay in values. The check against start keeps an empty line from looking at the byte
        // before it.
        const bool crlf = newline > start && content[newline - 1] == '\r';
        const auto textEnd = crlf ? newline - 1 : newline;
        lines_.push_back({content.substr(start, textEnd - start), crlf ? "\r\n" : "\n"});
        start = newline + 1;
    }
    // The first line break found sets the style for inserted lines; existing lines keep their own,
    // even in a mixed file.
    for (const auto &line : lines_) {
        if (!line.ending.empty()) {
            defaultEnding_ = line.ending;
            break;
        }
    }
    // The names vote only when the content as a whole is not valid UTF-8. A byte order mark
    // settles the encoding without a vote.
    if (encoding_ == IniFileEncoding::Utf8 && !IsValidUtf8(content)) {
        std::vector<std::string_view> texts;
        for (const auto &line : lines_) {
            texts.emplace_back(line.text);
        }
        encoding_ = EncodingOfNames(texts);
    }
}

std::string IniFile::Decode(std::string_view bytes) const
{
    // In a UTF-8 file, a name or value that is not UTF-8 was typed in a Windows-1250 editor.
    if (encoding_ != IniFileEncoding::Cp1250 && IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    return Windows1250ToUtf8(bytes);
}

std::string IniFile::Encode(std::string_view utf8) const
{
    return encoding_ == IniFileEncoding::Cp1250 ? Utf8ToWindows1250(utf8) : std::string(utf8);
}

// The name must come already folded by FoldCaseUtf8. The first matching section wins, and a later
// one of the same name is not looked at. The range runs from the header to one before end, which
// is the next header or the number of lines.
std::optional<IniFile::SectionRange> IniFile::FindSection(std::string_view foldedSection) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = SectionName(lines_[i].text);
        if (!name || FoldCaseUtf8(Decode(*name)) != foldedSection) {
            continue;
        }
        std::size_t end = i + 1;
        while (end < lines_.size() && !SectionName(lines_[end].text)) {
            ++end;
        }
        return SectionRange{i, end};
    }
    return std::nullopt;
}

// The first match in the range wins, so reading and writing both work on the same line when a key
// is repeated.
std::optional<std::size_t> IniFile::FindKey(const SectionRange &range, std::string_view foldedKey) const
{
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        const auto keyLine = ParseKeyLine(lines_[i].text);
        if (keyLine && FoldCaseUtf8(Decode(keyLine->key)) == foldedKey) {
            return i;
        }
    }
    return std::nullopt;
}

// The default is returned as given, without trimming or unquoting. A key that is present with an
// empty value gives an empty string, not the default.
std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const
{
    const auto range = FindSection(FoldCaseUtf8(section));
    if (!range) {
        return std::string(defaultValue);
    }
    const auto index = FindKey(*range, FoldCaseUtf8(key));
    if (!index) {
        return std::string(defaultValue);
    }
    // FindKey has already parsed this line successfully, so the result can be dereferenced without
    // a check.
    return Decode(Unquote(ParseKeyLine(lines_[*index].text)->value));
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const
{
    // The empty default does not parse as a number, so a missing section or key ends in
    // defaultValue just as a malformed value does.
    return ParseInteger(ReadString(section, key, {})).value_or(defaultValue);
}

void IniFile::InsertLine(std::size_t position, std::string text)
{
    // An unterminated last line gets its line break first; otherwise the new line would be joined
    // to it on saving.
    if (position == lines_.size() && !lines_.empty() && lines_.back().ending.empty()) {
        lines_.back().ending = defaultEnding_;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(position),
                  Line{std::move(text), defaultEnding_});
}

// Changes the lines in memory only; Save puts them on the disk. All checks come before the first
// change, so a refusal leaves the document as it was.
bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    if (!IsWritableSection(section) || !IsWritableKey(key) || HoldsLineBreak(value)) {
        return false;
    }
    const auto keyValue = Encode(std::string(key) + "=" + std::string(value));
    const auto range = FindSection(FoldCaseUtf8(section));
    if (!range) {
        // A blank line sets the new section apart, unless the document is empty or already ends in
        // a blank line.
        if (!lines_.empty() && !Trim(lines_.back().text).empty()) {
            InsertLine(lines_.size(), {});
        }
        InsertLine(lines_.size(), Encode(std::string("[").append(section).append("]")));
        InsertLine(lines_.size(), keyValue);
        return true;
    }
    if (const auto index = FindKey(*range, FoldCaseUtf8(key))) {
        // Keep the line's own spelling of the key and its spacing; only the value changes.
        auto &text = lines_[*index].text;
        // Writing 20 over "Speed = 10" keeps the first 8 bytes and gives "Speed = 20". Quotes and
        // trailing blanks of the old value go with it.
        text = text.substr(0, ParseKeyLine(text)->valueStart) + Encode(value);
        return true;
    }
    // A new key goes after the section's last key, or right below the header when there is none.
    // With the header at 4, keys at 5 and 6 and a blank line at 7, it is inserted at 7, so the
    // blank line still separates the next section.
    std::size_t position = range->header + 1;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        if (ParseKeyLine(lines_[i].text)) {
            position = i + 1;
        }
    }
    InsertLine(position, keyValue);
    return true;
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    return WriteString(section, key, std::to_string(value));
}

std::string IniFile::Serialise() const
{
    std::string content;
    for (const auto &line : lines_) {
        content += line.text;
        content += line.ending;
    }
    // Lines hold the file's own bytes, so lines never written are saved exactly as read.
    return encoding_ == IniFileEncoding::Utf8WithBom ? std::string(Utf8Bom) + content : content;
}

// The readable_ test comes first, so a document whose file could not be read does not replace
// anything, under another path either.
bool IniFile::SaveAs(const std::filesystem::path &file) const
{
    return readable_ && ReplaceFileAtomically(file, Serialise(), beforeReplace_);
}
