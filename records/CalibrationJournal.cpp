#include "records/CalibrationJournal.h"

#include "platform/AtomicFile.h"
#include "platform/JsonText.h"
#include "records/IsoTime.h"
#include "records/JournalLines.h"
#include "records/LineFile.h"
#include "records/Sha256.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t NumberDigits = 4;
constexpr std::size_t LongestPrefix = 32;

std::string Reason(const std::filesystem::path &file, int errorNumber)
{
    return file.string() + ": " + std::strerror(errorNumber);
}

// The journal open and locked for as long as this lives. The journal is only ever appended to,
// so the lock is on the journal itself and no lock file is left behind.
class TLockedJournal {
public:
    explicit TLockedJournal(const std::filesystem::path &file) : File(file)
    {
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        Descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (Descriptor < 0) {
            Error = Reason(file, errno);
            return;
        }
        while (::flock(Descriptor, LOCK_EX) != 0) {
            if (errno != EINTR) {
                Error = Reason(file, errno);
                Close();
                return;
            }
        }
        Read();
    }
    ~TLockedJournal() { Close(); }
    TLockedJournal(const TLockedJournal &) = delete;
    TLockedJournal &operator=(const TLockedJournal &) = delete;

    bool Ready() const { return Descriptor >= 0; }
    const std::string &ErrorText() const { return Error; }
    const std::string &Content() const { return Bytes; }

    // The hash the next chained line names: that of the last line, whatever its format.
    std::string LastLineHash() const
    {
        const std::vector<std::string_view> lines = SplitLines(Bytes);
        return lines.empty() ? NoPreviousLine() : Sha256Hex(lines.back());
    }

    // A chained line with these members, after the lines so far; not yet written.
    std::string ChainedLine(const std::string &members) const { return ChainAfter(LastLineHash(), members); }

    static std::string ChainAfter(const std::string &previous, const std::string &members)
    {
        std::string line(ChainedLineStart);
        line += previous + "\"";
        if (!members.empty())
            line += "," + members;
        return line + "}";
    }

    // Appends whole lines (text ends in a line break) with one write and has them on the disk;
    // a write the system takes only part of is cut off again.
    bool Append(const std::string &text)
    {
        if (!Writer.IsOpen() && !Writer.Open(File, TLineFile::TMode::Append)) {
            Error = File.string() + ": " + Writer.ErrorText();
            return false;
        }
        if (!Writer.WriteLine(std::string_view(text).substr(0, text.size() - 1)) || !Writer.Sync()) {
            Error = File.string() + ": " + Writer.ErrorText();
            return false;
        }
        if (!Bytes.empty() && Bytes.back() != '\n')
            Bytes += '\n';
        Bytes += text;
        return true;
    }

private:
    void Read()
    {
        struct stat status {};
        if (::fstat(Descriptor, &status) != 0) {
            Error = Reason(File, errno);
            Close();
            return;
        }
        if (!S_ISREG(status.st_mode)) {
            Error = File.string() + ": není soubor";
            Close();
            return;
        }
        Bytes.resize(static_cast<std::size_t>(status.st_size));
        std::size_t done = 0;
        while (done < Bytes.size()) {
            const ssize_t n =
                ::pread(Descriptor, Bytes.data() + done, Bytes.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                Error = Reason(File, n < 0 ? errno : EIO);
                Close();
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    }

    void Close()
    {
        if (Descriptor >= 0)
            ::close(Descriptor);
        Descriptor = -1;
    }

    std::filesystem::path File;
    int Descriptor = -1; // holds the lock
    TLineFile Writer;
    std::string Bytes;
    std::string Error;
};

std::optional<std::string> ReadWhole(const std::filesystem::path &file)
{
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(file, ignored))
        return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return std::nullopt;
    std::ostringstream content;
    content << stream.rdbuf();
    if (stream.bad())
        return std::nullopt;
    return content.str();
}

// The count a counter file holds first, "7" or "7 <hash>"; nothing for a missing or corrupt one,
// since the journal then tells the highest number.
std::optional<unsigned long long> CounterCount(const std::filesystem::path &counter)
{
    const auto text = ReadWhole(counter);
    if (!text)
        return std::nullopt;
    std::istringstream words(*text);
    std::string first;
    words >> first;
    unsigned long long count = 0;
    const auto [end, failure] = std::from_chars(first.data(), first.data() + first.size(), count);
    if (first.empty() || failure != std::errc() || end != first.data() + first.size())
        return std::nullopt;
    return count;
}

// The counter an old journal kept beside it: "Ostracfg-kalibrace.csv", "Ostracfg-kalibrace.cislo".
std::filesystem::path OldCounterOf(std::filesystem::path oldJournal)
{
    return oldJournal.replace_extension(".cislo");
}

// What the journal recorded of the last takeover of an old journal.
struct TTakenOver {
    unsigned long long Bytes = 0;
    std::string Sha256;
    std::optional<double> Counter;
};

std::optional<TTakenOver> LastTakeoverOf(const std::vector<std::string_view> &lines, const std::string &from)
{
    std::optional<TTakenOver> last;
    for (const std::string_view line : lines) {
        const auto chained = ChainedLineOf(line);
        if (!chained || chained->Object.StringOf("kind") != "takeover" ||
            chained->Object.StringOf("from") != from)
            continue;
        last = TTakenOver{static_cast<unsigned long long>(chained->Object.NumberOf("bytes").value_or(0)),
                          chained->Object.StringOf("sha256"), chained->Object.NumberOf("counter")};
    }
    return last;
}

// Brings the lines and the count of the old journals into the journal, each only once: the
// journal records how many bytes of each it holds and their hash, so that only what an old
// program wrote there since comes again. As long as the journal has no chained line the old
// lines are copied as they are; after that each becomes a chained line of kind "csv".
bool TakeOver(TLockedJournal &journal, const TRecordPlace &place, std::string &error)
{
    std::string raw, chained;
    std::string previous = journal.LastLineHash();
    const std::vector<std::string_view> lines = SplitLines(journal.Content());
    const bool copyAsTheyAre = std::none_of(
        lines.begin(), lines.end(), [](std::string_view line) { return ChainedLineOf(line).has_value(); });
    std::vector<std::string> records; // the takeover lines, after the copied ones
    for (const std::filesystem::path &old : place.OldJournals) {
        std::error_code missing;
        const bool journalThere = std::filesystem::exists(old, missing);
        const bool counterThere = std::filesystem::exists(OldCounterOf(old), missing);
        if (!journalThere && !counterThere)
            continue;
        std::string content;
        if (journalThere) {
            const auto read = ReadWhole(old);
            if (!read) {
                error = old.string() + ": nelze číst";
                return false;
            }
            content = *read;
        }
        const std::optional<unsigned long long> counter = CounterCount(OldCounterOf(old));
        const std::string from = old.string();
        std::string_view fresh = content;
        const auto last = LastTakeoverOf(lines, from);
        if (last && last->Bytes <= content.size() && Sha256Hex(fresh.substr(0, last->Bytes)) == last->Sha256)
            fresh.remove_prefix(last->Bytes);
        const bool counterNew =
            counter && (!last || !last->Counter || static_cast<double>(*counter) != *last->Counter);
        if (fresh.empty() && !counterNew && last)
            continue;
        for (const std::string_view line : SplitLines(fresh)) {
            if (line.empty())
                continue;
            if (copyAsTheyAre) {
                raw.append(line);
                raw += '\n';
            } else {
                const std::string csv =
                    TLockedJournal::ChainAfter(previous, "\"kind\":\"csv\",\"from\":" + JsonString(from) +
                                                             ",\"line\":" + JsonString(std::string(line)));
                previous = Sha256Hex(csv);
                chained += csv + "\n";
            }
        }
        std::string members =
            "\"kind\":\"takeover\",\"time\":" + JsonString(IsoLocalTime(std::chrono::system_clock::now())) +
            ",\"from\":" + JsonString(from) + ",\"bytes\":" + std::to_string(content.size()) +
            ",\"sha256\":" + JsonString(Sha256Hex(content));
        if (counter)
            members += ",\"counter\":" + std::to_string(*counter);
        records.push_back(std::move(members));
    }
    if (records.empty())
        return true;
    if (copyAsTheyAre && !raw.empty()) {
        std::string_view sofar = journal.Content();
        std::string all = std::string(sofar);
        if (!all.empty() && all.back() != '\n')
            all += '\n';
        all += raw;
        const std::vector<std::string_view> allLines = SplitLines(all);
        previous = Sha256Hex(allLines.back());
    }
    for (const std::string &members : records) {
        const std::string line = TLockedJournal::ChainAfter(previous, members);
        previous = Sha256Hex(line);
        chained += line + "\n";
    }
    if (!journal.Append(raw + chained)) {
        error = journal.ErrorText();
        return false;
    }
    return true;
}

// The counter keeps the highest number and the hash of the journal's last line, so that lines
// cut off the journal's end are found too. The journal holds the truth: a counter that cannot be
// written costs no number.
void UpdateCounter(const TRecordPlace &place, const TLockedJournal &journal)
{
    const std::vector<std::string_view> lines = SplitLines(journal.Content());
    const unsigned long long highest =
        std::max(HighestSequence(lines), CounterCount(place.Counter()).value_or(0));
    ReplaceFileAtomically(place.Counter(), std::to_string(highest) + " " + journal.LastLineHash() + "\n");
}

bool ValidPrefix(const std::string &prefix)
{
    return prefix.size() <= LongestPrefix && std::all_of(prefix.begin(), prefix.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
           });
}

std::string NumberText(const std::string &prefix, std::chrono::system_clock::time_point moment,
                       unsigned long long sequence)
{
    std::string date = IsoLocalTime(moment).substr(0, 10);
    std::erase(date, '-');
    std::string digits = std::to_string(sequence);
    if (digits.size() < NumberDigits)
        digits.insert(0, NumberDigits - digits.size(), '0');
    return (prefix.empty() ? "" : prefix + "-") + date + "-" + digits;
}

// The members make one JSON object of the line: a caller's slip must not break the journal.
bool WellFormed(const std::string &line)
{
    return ChainedLineOf(line).has_value();
}

} // namespace

std::filesystem::path TRecordPlace::Journal() const
{
    return Folder / JournalFileName;
}

std::filesystem::path TRecordPlace::Counter() const
{
    return Folder / CounterFileName;
}

std::optional<std::string>
JournalWithNewNumber(const TRecordPlace &place, std::chrono::system_clock::time_point moment,
                     const std::function<std::string(const std::string &number)> &members, std::string &error)
{
    if (!ValidPrefix(place.StationPrefix)) {
        error = "\"" + place.StationPrefix + "\": předčíslí stanice smí mít jen písmena, číslice, - a _";
        return std::nullopt;
    }
    TLockedJournal journal(place.Journal());
    if (!journal.Ready()) {
        error = journal.ErrorText();
        return std::nullopt;
    }
    if (!TakeOver(journal, place, error))
        return std::nullopt;
    const unsigned long long highest =
        std::max(HighestSequence(SplitLines(journal.Content())), CounterCount(place.Counter()).value_or(0));
    const std::string number = NumberText(place.StationPrefix, moment, highest + 1);
    const std::string line = journal.ChainedLine(members(number));
    if (!WellFormed(line)) {
        error = "řádek deníku není objekt JSON: " + line;
        return std::nullopt;
    }
    if (!journal.Append(line + "\n")) {
        error = journal.ErrorText();
        return std::nullopt;
    }
    UpdateCounter(place, journal);
    return number;
}

bool JournalAppend(const TRecordPlace &place, const std::string &members, std::string &error)
{
    TLockedJournal journal(place.Journal());
    if (!journal.Ready()) {
        error = journal.ErrorText();
        return false;
    }
    const std::string line = journal.ChainedLine(members);
    if (!WellFormed(line)) {
        error = "řádek deníku není objekt JSON: " + line;
        return false;
    }
    if (!journal.Append(line + "\n")) {
        error = journal.ErrorText();
        return false;
    }
    UpdateCounter(place, journal);
    return true;
}

std::optional<std::string> FileSha256(const std::filesystem::path &file)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return std::nullopt;
    TSha256 hash;
    char buffer[65536];
    while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0)
        hash.Add(std::string_view(buffer, static_cast<std::size_t>(stream.gcount())));
    if (stream.bad())
        return std::nullopt;
    return hash.HexDigest();
}
