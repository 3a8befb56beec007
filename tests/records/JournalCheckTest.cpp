/*
 * Checks that CheckCalibrationJournal names the first bad line of a damaged journal and the kind
 * of damage. Each case builds a fresh journal with MakeJournal, splits it into lines, edits them
 * or the files, writes the lines back and compares the verdict. Two things betray an edit: the
 * hash each chained line holds of the line before it, and the end of the chain recorded in the
 * counter.
 */
#include "records/JournalCheck.h"

#include "records/Sha256.h"
#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using TFault = TJournalCheck::TFault;

const auto Noon = std::chrono::system_clock::time_point(std::chrono::seconds(1'798'891'200));

// Takes whole lines only and drops text after the last line feed. Join ends each line with one, so
// the pair gives back a journal unchanged.
std::vector<std::string> Split(const std::string &content)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = content.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(content.substr(start, end - start));
    return lines;
}

std::string Join(const std::vector<std::string> &lines)
{
    std::string content;
    for (const std::string &line : lines)
        content += line + "\n";
    return content;
}

// Two lines of the earlier CSV journal, then five chained lines (3 to 7).
void MakeJournal(const TRecordPlace &place)
{
    WriteBytes(place.Journal(),
               "Datum a čas,Modul,Číslo protokolu\n2026-12-16T07:45:12.400+01:00,KV-430,20261216-0001\n");
    std::string error;
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(JournalWithNewNumber(
            place, Noon,
            [](const std::string &number) {
                // The edits below search for 0.01 and PT-101, so both must stay in this text:
                // replace throws when find has found nothing.
                return "\"kind\":\"calibration\",\"number\":\"" + number +
                       "\",\"tag\":\"PT-101\",\"as_found\":[{\"percent\":0,\"error_percent\":0.01}]";
            },
            error))
            << error;
}

TEST(JournalCheckTest, NamesTheFirstBadLine)
{
    using TEdit = std::function<void(std::vector<std::string> &, const TRecordPlace &)>;
    const struct {
        const char *Name;
        TEdit Edit;
        TFault Fault;
        std::size_t Line, Other;
    } cases[] = {
        {"untouched", [](auto &, auto &) {}, TFault::None, 0, 0},
        {"a value changed", [](auto &l, auto &) { l[3].replace(l[3].find("0.01"), 4, "0.02"); },
         TFault::ChangedOrCutAfter, 4, 0},
        {"a line removed", [](auto &l, auto &) { l.erase(l.begin() + 4); }, TFault::ChangedOrCutAfter, 4, 0},
        {"two lines swapped", [](auto &l, auto &) { std::swap(l[3], l[4]); }, TFault::Reordered, 4, 5},
        {"the last line changed", [](auto &l, auto &) { l[6].replace(l[6].find("PT-101"), 6, "PT-102"); },
         TFault::ChangedOrCutAfter, 7, 0},
        {"the last line removed", [](auto &l, auto &) { l.pop_back(); }, TFault::ChangedOrCutAfter, 6, 0},
        {"every line removed", [](auto &l, auto &) { l.clear(); }, TFault::ChangedOrCutAfter, 0, 0},
        {"the last old line changed", [](auto &l, auto &) { l[1] += "9"; }, TFault::ChangedOrCutAfter, 2, 0},
        {"an old line after the chain",
         [](auto &l, auto &) { l.insert(l.begin() + 5, "2027-01-02,KV-430,x"); }, TFault::NotChained, 6, 0},
        {"a chained line that lost its opening",
         [](auto &l, auto &) { l[4].replace(0, 12, "{\"format\":3,"); }, TFault::NotChained, 5, 0},
        {"a line added with its chain but past the counter",
         [](auto &l, auto &) {
             l.push_back("{\"format\":2,\"prev\":\"" + Sha256Hex(l.back()) + "\",\"kind\":\"pdf\"}");
         },
         TFault::NotRecorded, 8, 0},
        {"the counter lost", [](auto &, auto &p) { std::filesystem::remove(p.Counter()); }, TFault::None, 0,
         0},
        {"the journal removed", [](auto &, auto &p) { std::filesystem::remove(p.Journal()); },
         TFault::Unreadable, 0, 0},
    };
    for (const auto &c : cases) {
        TemporaryFolder folder;
        const TRecordPlace place{folder.Path(), "", {}};
        MakeJournal(place);
        std::vector<std::string> lines = Split(ReadBytes(place.Journal()));
        ASSERT_EQ(lines.size(), 7u);
        c.Edit(lines, place);
        // Where the edit removed the journal, writing the lines back would create it again.
        if (std::filesystem::exists(place.Journal()))
            WriteBytes(place.Journal(), Join(lines));
        const TJournalCheck check = CheckCalibrationJournal(place);
        EXPECT_EQ(check.Fault, c.Fault) << c.Name;
        EXPECT_EQ(check.Line, c.Line) << c.Name;
        EXPECT_EQ(check.Other, c.Other) << c.Name;
        if (c.Fault == TFault::None) {
            EXPECT_EQ(check.OldLines, 2u) << c.Name;
        }
    }
}

TEST(JournalCheckTest, TheEndIsCheckedOnlyWhereTheCounterRecordedIt)
{
    TemporaryFolder folder;
    const TRecordPlace place{folder.Path(), "", {}};
    MakeJournal(place);
    EXPECT_TRUE(CheckCalibrationJournal(place).EndRecorded);
    WriteBytes(place.Counter(), "5\n"); // as the earlier program wrote it
    const TJournalCheck check = CheckCalibrationJournal(place);
    // A counter with a count but no hash is no fault; it only leaves the end of the chain
    // unconfirmed.
    EXPECT_TRUE(check.Intact());
    EXPECT_FALSE(check.EndRecorded);
    EXPECT_EQ(check.Lines, 7u);
}

} // namespace
