/*
 * Checks the CSV log of trend samples: the text of header and rows, and what the file holds while
 * the log is open, after an abrupt exit and after a kill. Tests that spell out a time set TZ and
 * call tzset first, then remove the setting at the end. Two tests write from a forked child, so
 * that the writer can end abruptly while the test goes on to read its file.
 */
#include "records/TrendCsvLog.h"
#include "records/CsvLine.h"
#include "records/IsoTime.h"

#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <locale>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Units = std::array<std::string, AnalogInputCount>;

// Entries not listed are empty strings. The input count passed beside the units decides how many
// are used.
const Units KV232Units{"mA", "mA", "mA", "mA"};
const Units MixedUnits{"V", "V", "V", "V", "V", "V", "V", "mA"};

// 2026-12-16 06:45:12.400 UTC
constexpr std::int64_t SampleTimeMs = 1'797'403'512'400;

TTrendSample Sample(std::array<float, AnalogInputCount> values,
                    std::array<std::uint8_t, AnalogInputCount> decimals)
{
    return {SampleTimeMs, values, decimals};
}

std::vector<std::string> Lines(const std::filesystem::path &file)
{
    // getline drops the line break and also returns a last line without one, so a torn line cannot
    // be told from a whole one here. The test that kills the writer checks the final byte itself.
    std::istringstream in(ReadBytes(file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Formats with the decimal comma of the C library and of C++ streams, as a Czech desktop
// session would have them.
class CommaLocale {
public:
    CommaLocale()
    {
        // Must come before setlocale, because it sets LOCPATH, where glibc looks for the locale.
        Built = BuildCzechLocale();
        // setlocale returns a pointer to storage that a later call may overwrite, so the name is
        // copied into a string before the locale is changed.
        Previous = std::setlocale(LC_ALL, nullptr);
        Active = Built && std::setlocale(LC_ALL, "cs_CZ.UTF-8") != nullptr;
        // The locale takes ownership of the facet and deletes it. A locale with an added facet has
        // no name, so libstdc++ leaves the C locale set above as it is.
        PreviousGlobal = std::locale::global(std::locale(std::locale::classic(), new Comma));
    }
    ~CommaLocale()
    {
        // Making a named C++ locale global also sets the C locale, so the C locale is restored
        // last, from the saved name.
        std::locale::global(PreviousGlobal);
        std::setlocale(LC_ALL, Previous.c_str());
    }
    bool Active = false;

private:
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    static bool BuildCzechLocale()
    {
        // Runs once in the process; later objects reuse the folder. An empty string records a
        // failure, which is then not tried again.
        static const std::string folder = [] {
            std::string path = (std::filesystem::temp_directory_path() / "kvlocale-XXXXXX").string();
            // mkdtemp replaces the X's in place, so path holds the real name afterwards.
            if (::mkdtemp(path.data()) == nullptr)
                return std::string();
            // The output folder is named after the locale, and LOCPATH gets its parent: setlocale
            // looks up "cs_CZ.UTF-8" inside it.
            const std::string command = "localedef -i cs_CZ -f UTF-8 " + path + "/cs_CZ.UTF-8 2>/dev/null";
            return std::system(command.c_str()) == 0 ? path : std::string();
        }();
        if (folder.empty())
            return false;
        ::setenv("LOCPATH", folder.c_str(), 1);
        return true;
    }
    std::string Previous;
    std::locale PreviousGlobal;
    bool Built = false;
};

TEST(CsvLineTest, QuotesOnlyTheFieldsThatNeedIt)
{
    EXPECT_EQ(CsvLine({"Čas", "AIN0 [V]", "0 - 10V"}), "Čas,AIN0 [V],0 - 10V");
    // A comma, a quote or a line break puts the field in quotes, and a quote inside is doubled.
    // The empty field stays bare, so the line ends with a comma.
    EXPECT_EQ(CsvLine({"a,b", "say \"hi\"", "two\nlines", ""}), "\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",");
}

TEST(TrendCsvLogTest, HeaderNamesEachPresentInputWithItsUnit)
{
    EXPECT_EQ(TrendCsvHeader(4, KV232Units), "Čas,AIN0 [mA],AIN1 [mA],AIN2 [mA],AIN3 [mA]");
    EXPECT_EQ(TrendCsvHeader(8, MixedUnits),
              "Čas,AIN0 [V],AIN1 [V],AIN2 [V],AIN3 [V],AIN4 [V],AIN5 [V],AIN6 [V],AIN7 [mA]");
}

TEST(TrendCsvLogTest, RowsCarryIsoTimeAndPointDecimalsWhateverTheLocale)
{
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1); // Prague, without the time zone files
    ::tzset();
    // The second list gives the decimals of each value: 123456 with 0 has no point, 0.5 with 4
    // becomes 0.5000, and -0.0 with 2 comes out as 0.00 without a sign.
    const TTrendSample sample =
        Sample({12.345f, -7.25f, 0.0f, 12.34f, 123456.0f, -0.0f, 0.5f, 12.0f}, {3, 3, 3, 3, 0, 2, 4, 3});
    // In December the zone is one hour ahead of UTC, so 06:45 is written as 07:45 with its offset.
    const std::string expected =
        "2026-12-16T07:45:12.400+01:00,12.345,-7.250,0.000,12.340,123456,0.00,0.5000,12.000";
    EXPECT_EQ(TrendCsvRow(sample, 8), expected);
    {
        // Inside this block both C and C++ formatting write a comma. A row using either would have
        // "12,345", which a CSV reader takes for two fields.
        const CommaLocale czech;
        ASSERT_TRUE(czech.Active) << "a Czech locale (localedef, package locales) is needed here";
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        ASSERT_STREQ(probe, "0,5") << "the locale is in force";
        EXPECT_EQ(TrendCsvRow(sample, 8), expected);
        // With four inputs the row is the same text cut off before the fifth value.
        EXPECT_EQ(TrendCsvRow(sample, 4), expected.substr(0, expected.find(",123456")));
    }
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(IsoLocalTime(std::chrono::system_clock::time_point(std::chrono::milliseconds(SampleTimeMs))),
              "2026-12-16T06:45:12.400+00:00");
    ::unsetenv("TZ");
    ::tzset();
}

TEST(TrendCsvLogTest, WritesTheHeaderOnceAndEachLineAsItComes)
{
    TemporaryFolder folder;
    const auto file = folder.Path() / "trend.csv";
    WriteBytes(file, "an older log\n");
    TTrendCsvLog log;
    ASSERT_TRUE(log.Open(file));
    EXPECT_EQ(ReadBytes(file), "") << "a chosen file starts afresh";
    const TTrendSample sample = Sample({4.0f, 20.0f, 12.5f, 0.0f}, {3, 3, 3, 3});
    // The header goes out with the first sample, since Open is told neither the input count nor
    // the units.
    ASSERT_TRUE(log.Write(sample, 4, KV232Units));
    ASSERT_EQ(Lines(file).size(), 2u) << "header and line on the disk at once";
    // Eight inputs and other units are passed now, yet the call succeeds and writes four values,
    // which the comparison of lines[2] confirms.
    ASSERT_TRUE(log.Write(sample, 8, MixedUnits)) << "the first sample fixed the columns";
    const auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], TrendCsvHeader(4, KV232Units));
    EXPECT_EQ(lines[2], TrendCsvRow(sample, 4));
    // The header is not counted.
    EXPECT_EQ(log.LinesWritten(), 2u);
}

TEST(TrendCsvLogTest, ACrashLosesNoLineAlreadyWritten)
{
    TemporaryFolder folder;
    const auto file = folder.Path() / "trend.csv";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TTrendCsvLog log;
        bool written = log.Open(file);
        // Write stands to the left of &&, so each tick is tried even after an earlier one has
        // failed.
        for (int tick = 0; tick < 3; ++tick)
            written = log.Write(Sample({1.0f, 2.0f, 3.0f, 4.0f}, {3, 3, 3, 3}), 4, KV232Units) && written;
        // Ends without unwinding or flushing anything, as a crash would.
        std::_Exit(written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // One header and three rows.
    EXPECT_EQ(Lines(file).size(), 4u);
}

TEST(TrendCsvLogTest, AFailedTickLeavesARowWithItsTimeAndNoValues)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The time is followed by one comma for each input, so the row has as many fields as a full
    // one.
    EXPECT_EQ(TrendCsvGapRow(SampleTimeMs, 4), "2026-12-16T06:45:12.400+00:00,,,,");
    TemporaryFolder folder;
    const auto file = folder.Path() / "trend.csv";
    TTrendCsvLog log;
    ASSERT_TRUE(log.Open(file));
    // Succeeds although nothing is written, so true does not prove that a row was added.
    ASSERT_TRUE(log.WriteGap(SampleTimeMs));
    EXPECT_EQ(ReadBytes(file), "") << "before the first sample the columns are not known";
    ASSERT_TRUE(log.Write(Sample({1.0f, 2.0f, 3.0f, 4.0f}, {3, 3, 3, 3}), 4, KV232Units));
    ASSERT_TRUE(log.WriteGap(SampleTimeMs + 400));
    const auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "2026-12-16T06:45:12.800+00:00,,,,");
    // The sample and the second gap count; the gap before the header does not.
    EXPECT_EQ(log.LinesWritten(), 2u);
    ::unsetenv("TZ");
    ::tzset();
}

TEST(TrendCsvLogTest, AKilledWriterLeavesOnlyWholeLines)
{
    TemporaryFolder folder;
    const auto file = folder.Path() / "trend.csv";
    // The child sends one mark after each Write that succeeded, so the parent knows how many lines
    // were reported written.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        TTrendCsvLog log;
        if (!log.Open(file))
            std::_Exit(1);
        // Bounded: the parent kills it long before the last line.
        for (int tick = 0; tick < 200000; ++tick) {
            // The mark is sent only after Write has returned true. The reverse order would report
            // lines that may not be in the file.
            if (!log.Write(Sample({1.5f, 2.5f, 3.5f, 4.5f}, {3, 3, 3, 3}), 4, KV232Units) ||
                ::write(ready[1], "+", 1) != 1)
                std::_Exit(1);
        }
        std::_Exit(0);
    }
    ::close(ready[1]);
    constexpr int Taken = 50;
    int seen = 0;
    // The parent has closed its write end, so if the child ends early, read returns 0 instead of
    // blocking.
    pollfd wait{ready[0], POLLIN, 0};
    char mark = 0;
    // poll waits at most ten seconds for each mark. A stuck child ends the loop, and the check of
    // seen then fails.
    while (seen < Taken && ::poll(&wait, 1, 10000) == 1 && ::read(ready[0], &mark, 1) == 1)
        ++seen;
    ::kill(child, SIGKILL);
    int status = 0;
    // Once waitpid returns, the child is gone and the file can no longer change while it is read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(ready[0]);
    ASSERT_EQ(seen, Taken);
    // Shows that the kill ended the child and that it had not finished by itself.
    EXPECT_TRUE(WIFSIGNALED(status));
    const std::string text = ReadBytes(file);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "no line is torn";
    const auto lines = Lines(file);
    // At least, not exactly: the child keeps writing between the fiftieth mark and the kill. The 1
    // is the header.
    EXPECT_GE(lines.size(), 1u + Taken) << "every line reported written is in the file";
    const std::string row = TrendCsvRow(Sample({1.5f, 2.5f, 3.5f, 4.5f}, {3, 3, 3, 3}), 4);
    // Starts at 1 to pass over the header. All samples are equal, so one expected row serves for
    // every line.
    for (std::size_t n = 1; n < lines.size(); ++n)
        ASSERT_EQ(lines[n], row) << "line " << n;
}

} // namespace
