#pragma once

#include "platform/AtomicFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class IniFileEncoding : std::uint8_t {
    Utf8,
    Utf8WithBom,
    Cp1250,
};

// An INI document with the semantics of the Windows profile functions: section and key names
// match case-insensitively, values are trimmed of surrounding blanks (and one pair of enclosing
// quotes), and everything not written to is kept as it was, comments and order included.
// Names and values are UTF-8 at this interface; lines are kept as the file's bytes, so a line
// that is not written to is saved byte for byte, even where it holds a stray byte.
class IniFile {
public:
    using BeforeReplaceHook = ::BeforeReplaceHook;

    // Reads the file when it exists; a missing file gives an empty UTF-8 document.
    explicit IniFile(std::filesystem::path file);

    const std::filesystem::path &FilePath() const { return file_; }
    // False when the file exists but could not be read; such a document is never saved.
    bool IsReadable() const { return readable_; }
    IniFileEncoding Encoding() const { return encoding_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // Decimal, optionally signed, or hexadecimal after "$" or "0x"; anything else, or a value
    // beyond 32 bits, gives the default.
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;

    // False, and nothing written, for a name or value that the file format cannot hold
    // (line breaks, "]" in a section, "=" in a key, an empty name).
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

    // Replaces the file atomically; on failure the original stays untouched.
    bool Save() const { return SaveAs(file_); }
    bool SaveAs(const std::filesystem::path &file) const;
    void SetBeforeReplaceHook(BeforeReplaceHook hook) { beforeReplace_ = std::move(hook); }

private:
    struct Line {
        std::string text;
        std::string ending;
    };
    struct SectionRange {
        std::size_t header;
        std::size_t end;
    };

    std::optional<SectionRange> FindSection(std::string_view foldedSection) const;
    std::optional<std::size_t> FindKey(const SectionRange &range, std::string_view foldedKey) const;
    void InsertLine(std::size_t position, std::string text);
    std::string Serialise() const;
    std::string Decode(std::string_view bytes) const;
    std::string Encode(std::string_view utf8) const;

    std::filesystem::path file_;
    bool readable_ = true;
    IniFileEncoding encoding_ = IniFileEncoding::Utf8;
    std::string defaultEnding_ = "\n";
    std::vector<Line> lines_;
    BeforeReplaceHook beforeReplace_;
};
