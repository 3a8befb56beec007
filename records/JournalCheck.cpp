#include "records/JournalCheck.h"

#include "records/JournalLines.h"
#include "records/Sha256.h"

#include <fstream>
#include <sstream>

namespace {

std::optional<std::string> ReadFile(const std::filesystem::path &file)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return std::nullopt;
    std::ostringstream content;
    content << stream.rdbuf();
    return content.str();
}

// The hash the counter recorded of the journal's last line: "7 <hash>".
std::optional<std::string> RecordedEnd(const std::filesystem::path &counter)
{
    const auto text = ReadFile(counter);
    if (!text)
        return std::nullopt;
    std::istringstream words(*text);
    std::string count, hash;
    words >> count >> hash;
    if (hash.size() != HashDigits)
        return std::nullopt;
    return hash;
}

} // namespace

TJournalCheck CheckCalibrationJournal(const TRecordPlace &place)
{
    TJournalCheck check;
    std::error_code error;
    const auto content =
        std::filesystem::is_regular_file(place.Journal(), error) ? ReadFile(place.Journal()) : std::nullopt;
    if (!content) {
        check.Fault = TJournalCheck::TFault::Unreadable;
        return check;
    }
    const std::vector<std::string_view> lines = SplitLines(*content);
    std::vector<std::string> hashes;
    hashes.reserve(lines.size());
    for (const std::string_view line : lines)
        hashes.push_back(Sha256Hex(line));
    check.Lines = lines.size();
    bool chainStarted = false;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const auto chained = ChainedLineOf(lines[n]);
        if (!chained) {
            // An old CSV line never opens with a brace; a JSON line that lost its chain does.
            if (chainStarted || lines[n].starts_with("{")) {
                check.Fault = TJournalCheck::TFault::NotChained;
                check.Line = n + 1;
                return check;
            }
            ++check.OldLines;
            continue;
        }
        chainStarted = true;
        const std::string expected = n == 0 ? NoPreviousLine() : hashes[n - 1];
        if (chained->Previous == expected)
            continue;
        for (std::size_t other = n + 1; other < lines.size(); ++other) {
            if (hashes[other] == chained->Previous) {
                check.Fault = TJournalCheck::TFault::Reordered;
                check.Line = n + 1;
                check.Other = other + 1;
                return check;
            }
        }
        check.Fault = TJournalCheck::TFault::ChangedOrCutAfter;
        check.Line = n; // the line before, 1-based
        return check;
    }
    const auto end = RecordedEnd(place.Counter());
    check.EndRecorded = end.has_value();
    if (!end || (!lines.empty() && hashes.back() == *end))
        return check;
    // The counter names an earlier line: what follows it came after the counter was written,
    // which the tool itself does only when it cannot write the counter.
    for (std::size_t n = 0; n + 1 < lines.size(); ++n) {
        if (hashes[n] == *end) {
            check.Fault = TJournalCheck::TFault::NotRecorded;
            check.Line = n + 2;
            return check;
        }
    }
    check.Fault = TJournalCheck::TFault::ChangedOrCutAfter;
    check.Line = lines.size();
    return check;
}
