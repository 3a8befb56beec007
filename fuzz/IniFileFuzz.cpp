// The INI loader against any file: a document not written to is saved byte for byte, a write it
// refuses changes nothing, and a value it accepts is read back, before a save and after a reload.
// Input: a section, a key and a value, each ended by a backslash and one more byte (a doubled
// backslash stands for one), four bytes of an integer, then the file's bytes.
#include "abi/Windows1250.h"
#include "fuzz/FuzzExpect.h"
#include "platform/IniFile.h"
#include "platform/TextEncoding.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fuzzer/FuzzedDataProvider.h>
#include <iterator>
#include <string>
#include <string_view>

namespace {

std::filesystem::path Folder;

void RemoveFolder()
{
    std::error_code error;
    std::filesystem::remove_all(Folder, error);
}

std::string ReadBytes(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::filesystem::path &file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool IsSavedAs(const IniFile &ini, std::string_view bytes)
{
    const auto saved = Folder / "saved.ini";
    return ini.SaveAs(saved) && ReadBytes(saved) == bytes;
}

// Reading trims blanks around names and values, drops a pair of quotes around a value, and a
// Windows-1250 file holds only the characters of its code page; text outside that reads back
// otherwise by design.
bool ReadsBackAsWritten(std::string_view text, IniFileEncoding encoding)
{
    const bool trimmed = text.empty() || (text.front() != ' ' && text.front() != '\t' && text.back() != ' ' &&
                                          text.back() != '\t');
    const bool representable =
        encoding != IniFileEncoding::Cp1250 || Windows1250ToUtf8(Utf8ToWindows1250(text)) == text;
    return trimmed && IsValidUtf8(text) && representable;
}

bool IsQuoted(std::string_view value)
{
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
           value.back() == value.front();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Files live in memory where there is such a folder: the loader is fuzzed, not the disk.
    const char *temporary = std::getenv("TMPDIR");
    std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                          : temporary                               ? temporary
                                                                    : "/tmp";
    pattern += "/kv-fuzz-ini-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    Folder = pattern;
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const auto section = provider.ConsumeRandomLengthString(64);
    const auto key = provider.ConsumeRandomLengthString(64);
    const auto value = provider.ConsumeRandomLengthString(128);
    std::uint32_t pattern = 0;
    for (const std::uint8_t byte : provider.ConsumeBytes<std::uint8_t>(4))
        pattern = pattern << 8 | byte;
    const auto number = static_cast<std::int32_t>(pattern);
    const auto content = provider.ConsumeRemainingBytesAsString();

    const auto file = Folder / "loaded.ini";
    WriteBytes(file, content);
    IniFile ini(file);
    FUZZ_EXPECT(ini.IsReadable());
    FUZZ_EXPECT((ini.Encoding() == IniFileEncoding::Utf8WithBom) == content.starts_with("\xEF\xBB\xBF"));
    (void)ini.ReadString(section, key, {});
    (void)ini.ReadInteger(section, key, 0);
    FUZZ_EXPECT(IsSavedAs(ini, content));

    if (!ini.WriteString(section, key, value)) {
        FUZZ_EXPECT(IsSavedAs(ini, content));
        return 0;
    }
    const auto encoding = ini.Encoding();
    const bool namesReadBack = ReadsBackAsWritten(section, encoding) && ReadsBackAsWritten(key, encoding);
    const bool valueReadsBack = ReadsBackAsWritten(value, encoding) && !IsQuoted(value);
    if (namesReadBack && valueReadsBack)
        FUZZ_EXPECT(ini.ReadString(section, key, "\x01") == value);

    FUZZ_EXPECT(ini.SaveAs(file));
    const IniFile reloaded(file);
    if (namesReadBack && valueReadsBack && reloaded.Encoding() == encoding)
        FUZZ_EXPECT(reloaded.ReadString(section, key, "\x01") == value);

    FUZZ_EXPECT(ini.WriteInteger(section, key, number));
    if (namesReadBack)
        FUZZ_EXPECT(ini.ReadInteger(section, key, ~number) == number);
    return 0;
}
