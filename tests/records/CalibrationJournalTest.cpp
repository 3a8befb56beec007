/*
 * Checks the calibration journal, a text file where issuing a number means appending a line that
 * carries the SHA-256 of the line before it. The tests mostly go through Issue, then read the
 * journal and its counter back from a temporary folder and compare them byte for byte or line by
 * line. The time is fixed, so the date part of a newly issued number is 20270102. Where a file
 * size limit, another user or a second writer is needed, a forked child does the work and reports
 * by its exit status.
 */
#include "records/CalibrationJournal.h"

#include "records/Sha256.h"
#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// 2027-01-02 12:00 UTC
const auto Noon = std::chrono::system_clock::time_point(std::chrono::seconds(1'798'891'200));

// The heading row of the earlier CSV journal. It counts as a line in the totals of the takeover
// test.
const std::string OldHeader = "Datum a čas,Modul,Verze,Adresa modulu,Vstup,Rozsah,Surová nula,Surové "
                              "rozpětí,Zadaná hodnota,Jednotka,Offset,Gain,Dělitel,Místa,Blok,Adresy,Bajty,"
                              "Zápis,Číslo protokolu\n";

// One whole CSV row with its line feed and the number in the last column. The other columns are
// fixed, so the time in the row does not follow the date in the number.
std::string OldLine(const std::string &number)
{
    return "2026-12-16T07:45:12.400+01:00,KV-430,1.05,3,AIN0,0 - 10V,12,30012,9.998,V,-12,1000,1000,3,2,"
           "16..21,F4 FF E8 03 E8 03,ověřeno," +
           number + "\n";
}

// Members without the braces around them, because the journal puts its own format and prev members
// in front. It is passed as a function, since the number is known only once the journal has chosen
// it.
std::string Members(const std::string &number)
{
    return "\"kind\":\"calibration\",\"number\":\"" + number + "\"";
}

// Appends a calibration line at the fixed time and gives its number, or nothing with the reason in
// error.
std::optional<std::string> Issue(const TRecordPlace &place, std::string &error)
{
    return JournalWithNewNumber(place, Noon, Members, error);
}

// Line feeds are dropped, which suits the chain: a line's hash is taken without its line feed. A
// file that cannot be opened gives an empty list.
std::vector<std::string> Lines(const std::filesystem::path &file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(CalibrationJournalTest, EachLineIsChainedToTheOneBeforeIt)
{
    TemporaryFolder folder;
    // The three fields are the records folder, the station prefix and the old journals to take
    // over.
    const TRecordPlace place{folder.Path(), "", {}};
    std::string error;
    ASSERT_EQ(Issue(place, error), "20270102-0001") << error;
    // JournalAppend adds to the same chain without taking a number, so the next one issued is
    // 0002.
    ASSERT_TRUE(JournalAppend(place, "\"kind\":\"pdf\",\"number\":\"20270102-0001\"", error)) << error;
    ASSERT_EQ(Issue(place, error), "20270102-0002") << error;

    const auto lines = Lines(place.Journal());
    ASSERT_EQ(lines.size(), 3u);
    // No line comes before the first, so its prev is 64 zeros.
    EXPECT_EQ(lines[0], "{\"format\":2,\"prev\":\"" + std::string(64, '0') +
                            "\",\"kind\":\"calibration\",\"number\":\"20270102-0001\"}");
    EXPECT_EQ(lines[1], "{\"format\":2,\"prev\":\"" + Sha256Hex(lines[0]) +
                            "\",\"kind\":\"pdf\",\"number\":\"20270102-0001\"}");
    EXPECT_TRUE(lines[2].starts_with("{\"format\":2,\"prev\":\"" + Sha256Hex(lines[1]) + "\""));
    // The counter holds the last number and the end of the chain; no lock file stays behind.
    EXPECT_EQ(ReadBytes(place.Counter()), "2 " + Sha256Hex(lines[2]) + "\n");
    // Compared as sets, because a folder lists its entries in no fixed order.
    const auto entries = folder.Entries();
    EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()),
              (std::set<std::string>{JournalFileName, CounterFileName}));
}

// Whatever happened to the counter, the next number follows the journal's highest.
TEST(CalibrationJournalTest, TheNextNumberFollowsTheJournalWhateverTheCounterSays)
{
    // Five numbers are issued first, so the journal's highest is 5. The next number is one more
    // than the larger of journal and counter: a counter of 2 or 3 is overruled and gives 0006,
    // while 9 is kept and gives 0010, leaving a gap rather than risking a repeat.
    const struct {
        const char *Name;
        std::optional<std::string> Counter; // nothing: no counter file
        bool ReadOnly;
        const char *Next;
    } cases[] = {
        {"lost", std::nullopt, false, "20270102-0006"}, {"corrupt", "abc\n", false, "20270102-0006"},
        {"empty", "", false, "20270102-0006"},          {"behind", "2\n", false, "20270102-0006"},
        {"read-only", "3\n", true, "20270102-0006"},    {"ahead", "9\n", false, "20270102-0010"},
    };
    for (const auto &c : cases) {
        TemporaryFolder folder;
        const TRecordPlace place{folder.Path(), "", {}};
        std::string error;
        for (int n = 0; n < 5; ++n)
            ASSERT_TRUE(Issue(place, error)) << error;
        std::filesystem::remove(place.Counter());
        if (c.Counter)
            WriteBytes(place.Counter(), *c.Counter);
        // The counter can then be read but not written by its owner, and a number is still
        // expected.
        if (c.ReadOnly)
            std::filesystem::permissions(place.Counter(), std::filesystem::perms::owner_read);
        EXPECT_EQ(Issue(place, error), c.Next) << c.Name << ": " << error;
        EXPECT_EQ(Lines(place.Journal()).size(), 6u) << c.Name;
    }
}

TEST(CalibrationJournalTest, AStationPrefixLeadsTheNumber)
{
    TemporaryFolder folder;
    std::string error;
    EXPECT_EQ(Issue({folder.Path(), "OVA1", {}}, error), "OVA1-20270102-0001") << error;
    EXPECT_EQ(Issue({folder.Path(), "", {}}, error), "20270102-0002") << "one sequence for the folder";
    // A bad prefix is refused before a line is written: after these four tries the journal still
    // holds the two lines from above.
    for (const char *bad : {"../x", "a b", "OVA\"1", "x/y"}) {
        EXPECT_EQ(Issue({folder.Path(), bad, {}}, error), std::nullopt) << bad;
        EXPECT_NE(error.find(bad), std::string::npos) << error;
    }
    EXPECT_EQ(Lines(folder.Path() / JournalFileName).size(), 2u);
}

// A number is reported only with its line on the disk.
TEST(CalibrationJournalTest, ANumberThatCannotBeJournalledIsNotIssued)
{
    TemporaryFolder folder;
    std::string error;
    // A folder at the journal's path cannot be opened for writing even by root, whom permission
    // bits would not stop.
    std::filesystem::create_directory(folder.Path() / JournalFileName); // a folder in its place
    EXPECT_EQ(Issue({folder.Path(), "", {}}, error), std::nullopt);
    EXPECT_NE(error.find(JournalFileName), std::string::npos) << error;
    // A counter made here would record a number that no journal line holds.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / CounterFileName));

    // A file stands where a parent folder is needed, so the records folder cannot be created.
    WriteBytes(folder.Path() / "plain", "x");
    EXPECT_EQ(Issue({folder.Path() / "plain" / "below-a-file", "", {}}, error), std::nullopt);

    // Members that are not JSON would break the journal for every reader.
    const TRecordPlace place{folder.Path() / "records", "", {}};
    EXPECT_EQ(JournalWithNewNumber(
                  place, Noon, [](const std::string &) { return "\"kind\":"; }, error),
              std::nullopt);
    EXPECT_FALSE(JournalAppend(place, "}{", error));
    EXPECT_EQ(ReadBytes(place.Journal()), "");
}

// In a process of its own, prepared as given: no number is issued, and the reason names the
// journal.
bool RefusedInAChild(const TRecordPlace &place, const std::function<bool()> &prepare)
{
    const pid_t child = ::fork();
    // What prepare changes, a limit or the user, would otherwise stay with the test process. The
    // child leaves by _exit so that it does not go on into the rest of the tests copied from its
    // parent.
    if (child == 0) {
        std::string error;
        // A prepare that fails counts as not refused, so a limit that could not be set fails the
        // test instead of letting it pass for the wrong reason.
        const bool refused =
            prepare() && !Issue(place, error) && error.find(JournalFileName) != std::string::npos;
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    // A fork that fails, a wait that fails and a child ended by a signal all give false.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The disk refuses the line (here the file size limit): the journal keeps its whole lines only
// and no number is issued.
TEST(CalibrationJournalTest, ALineTheDiskRefusesIsTakenBackAndNoNumberIssued)
{
    TemporaryFolder folder;
    const TRecordPlace place{folder.Path(), "", {}};
    std::string error;
    ASSERT_TRUE(Issue(place, error)) << error;
    const std::string before = ReadBytes(place.Journal());
    EXPECT_TRUE(RefusedInAChild(place, [&] {
        // By default SIGXFSZ would end the child at the limit; when it is ignored, the write fails
        // with an error that the journal can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // Forty bytes hold only part of a line, as the prev hash alone takes 64. The write can
        // thus begin and be cut short, leaving a piece that has to be taken back.
        const rlimit limit{before.size() + 40, before.size() + 40};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    })) << "the number was reported";
    EXPECT_EQ(ReadBytes(place.Journal()), before);
    // The refused attempt used up no number, so 0002 comes next.
    EXPECT_EQ(Issue(place, error), "20270102-0002") << error;
}

// A journal its user may only read (as another user runs the tool): no number, the journal and
// the counter as they were.
TEST(CalibrationJournalTest, AReadOnlyJournalIssuesNoNumber)
{
    TemporaryFolder folder;
    const TRecordPlace place{folder.Path() / "records", "", {}};
    std::string error;
    ASSERT_TRUE(Issue(place, error)) << error;
    const std::string journal = ReadBytes(place.Journal());
    const std::string counter = ReadBytes(place.Counter());
    std::filesystem::permissions(place.Journal(), std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);
    // The other user must pass through both folders to reach the journal. Without the search bit
    // the refusal would come from a folder and not from the journal's own permissions.
    for (const auto &open : {folder.Path(), place.Folder})
        std::filesystem::permissions(open, std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
    // root may write anything: the check runs as nobody.
    EXPECT_TRUE(RefusedInAChild(place, [] {
        // The group is changed first, because after setuid the process may no longer change it. A
        // user who is not root stays as it is, since the read-only bits already hold for it.
        return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
    })) << "the number was reported";
    EXPECT_EQ(ReadBytes(place.Journal()), journal);
    EXPECT_EQ(ReadBytes(place.Counter()), counter);
}

// Two processes with 40 each make 80, the highest number expected from the race below.
constexpr int NumbersPerProcess = 40;

// A failure is kept as text in the list, so each call yields an entry and the child can pass it on
// to the parent through its file.
std::vector<std::string> IssueMany(const TRecordPlace &place)
{
    std::vector<std::string> numbers;
    for (int n = 0; n < NumbersPerProcess; ++n) {
        std::string error;
        const auto number = Issue(place, error);
        numbers.push_back(number ? *number : "error: " + error);
    }
    return numbers;
}

TEST(CalibrationJournalTest, TwoProcessesAtOnceGetDistinctNumbers)
{
    TemporaryFolder folder;
    // This folder does not exist yet, so the two processes may also meet while creating it.
    const TRecordPlace place{folder.Path() / "records", "", {}};
    const auto childsNumbers = folder.Path() / "child.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::ofstream out(childsNumbers);
        for (const std::string &number : IssueMany(place))
            out << number << '\n';
        // Closed by hand, because _exit runs no destructors: buffered lines would be lost, and a
        // failed last write shows in the state of the stream tested next.
        out.close();
        ::_exit(out ? 0 : 1);
    }
    // The parent issues before it waits; waiting first would make the two take turns and test
    // nothing about writing at once.
    std::vector<std::string> numbers = IssueMany(place);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const std::string &line : Lines(childsNumbers))
        numbers.push_back(line);

    ASSERT_EQ(numbers.size(), 2u * NumbersPerProcess);
    // A set drops repeats, so it is smaller than the list if a number came twice.
    const std::set<std::string> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(distinct.size(), numbers.size()) << "a number given twice";
    EXPECT_EQ(distinct.count("20270102-0001"), 1u);
    EXPECT_EQ(distinct.count("20270102-0080"), 1u);
    EXPECT_EQ(Lines(place.Journal()).size(), 2u * NumbersPerProcess);
    std::string error;
    EXPECT_EQ(Issue(place, error), "20270102-0081");
}

TEST(CalibrationJournalTest, OldJournalsAreTakenOverOnceAndNumberingGoesOn)
{
    TemporaryFolder folder;
    const auto program = folder.Path() / "build";
    const auto config = folder.Path() / "config";
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(config);
    const std::string besideProgram = OldHeader + OldLine("20261216-0003") + OldLine("20261216-0007");
    const std::string inConfig = OldHeader + OldLine("20261220-0004");
    WriteBytes(program / OldJournalFileName, besideProgram);
    WriteBytes(program / "Ostracfg-kalibrace.cislo", "9\n");
    WriteBytes(config / OldJournalFileName, inConfig);
    // A counter whose journal is gone still holds numbers given.
    const auto counterOnly = folder.Path() / "elsewhere";
    std::filesystem::create_directories(counterOnly);
    WriteBytes(counterOnly / "Ostracfg-kalibrace.cislo", "8\n");
    // The four old places hold a journal with its counter, a journal alone, a counter alone, and
    // nothing. Their highest numbers are 9 (the counter, ahead of row 0007), 4 and 8, so the next
    // number is 0010.
    const TRecordPlace place{folder.Path() / "data",
                             "",
                             {program / OldJournalFileName, config / OldJournalFileName,
                              counterOnly / OldJournalFileName, folder.Path() / "none" / OldJournalFileName}};
    std::string error;
    ASSERT_EQ(Issue(place, error), "20270102-0010") << "after the old counter 9: " << error;

    // The old lines come first, byte for byte, then one takeover line for each old place.
    const std::string journal = ReadBytes(place.Journal());
    ASSERT_TRUE(journal.starts_with(besideProgram + inConfig)) << journal;
    auto lines = Lines(place.Journal());
    // Five old lines (a heading with two rows, then a heading with one), three takeover lines and
    // the new calibration line. The fourth place holds nothing and gets no line.
    ASSERT_EQ(lines.size(), 5u + 3u + 1u);
    EXPECT_NE(lines[5].find("\"kind\":\"takeover\""), std::string::npos);
    EXPECT_NE(lines[5].find("\"counter\":9"), std::string::npos) << lines[5];
    EXPECT_NE(lines[7].find("\"counter\":8"), std::string::npos) << lines[7];
    // The opening of a chained line up to the prev value is 20 characters long, so the 64 hex
    // digits of the hash start at position 20.
    EXPECT_EQ(lines[5].substr(20, 64), Sha256Hex(lines[4])) << "chained to the last old line";
    EXPECT_EQ(ReadBytes(program / OldJournalFileName), besideProgram) << "the old one stays";

    ASSERT_EQ(Issue(place, error), "20270102-0011") << error;
    EXPECT_EQ(Lines(place.Journal()).size(), 10u) << "taken over once";

    // An old program wrote there again: only its new line comes, as a chained line.
    WriteBytes(config / OldJournalFileName, inConfig + OldLine("20270101-0015"));
    // The added row carries 0015, above the 0011 issued last, so numbering jumps to 0016.
    ASSERT_EQ(Issue(place, error), "20270102-0016") << error;
    lines = Lines(place.Journal());
    // Three lines more than the ten before; the csv line is the first of them, ahead of the new
    // calibration line.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_NE(lines[10].find("\"kind\":\"csv\""), std::string::npos) << lines[10];
    EXPECT_NE(lines[10].find("20270101-0015"), std::string::npos) << lines[10];

    // An old journal that cannot be read gives no number: its numbers are unknown.
    std::filesystem::remove(config / OldJournalFileName);
    // A folder under the journal's name is there but cannot be read, unlike the absent journal in
    // the list, which is passed over.
    std::filesystem::create_directory(config / OldJournalFileName);
    EXPECT_EQ(Issue(place, error), std::nullopt);
    EXPECT_NE(error.find(OldJournalFileName), std::string::npos) << error;
}

TEST(CalibrationJournalTest, FileSha256IsThatOfTheBytes)
{
    TemporaryFolder folder;
    WriteBytes(folder.Path() / "a.pdf", "abc");
    // The well-known SHA-256 test value for the three bytes abc, in small hex letters.
    EXPECT_EQ(FileSha256(folder.Path() / "a.pdf"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(FileSha256(folder.Path() / "missing.pdf"), std::nullopt);
}

} // namespace
