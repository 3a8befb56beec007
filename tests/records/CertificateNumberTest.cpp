/*
 * Checks the numbering that rests on a counter file alone: each number taken is one above the
 * count in the file, written as the date and four digits. One test lets two processes draw from
 * the same counter at once, the other offers counters from which no number can be taken.
 */
#include "records/CertificateNumber.h"

#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Two processes with 60 each bring a new counter to 120.
constexpr int NumbersPerProcess = 60;

// 2027-01-02 12:00 UTC
const auto Noon = std::chrono::system_clock::time_point(std::chrono::seconds(1'798'891'200));

std::vector<std::string> TakeNumbers(const std::filesystem::path &counter)
{
    std::vector<std::string> numbers;
    for (int n = 0; n < NumbersPerProcess; ++n) {
        std::string error;
        const auto number = TakeCertificateNumber(counter, Noon, error);
        numbers.push_back(number ? *number : "error: " + error);
    }
    return numbers;
}

TEST(CertificateNumberTest, TwoProcessesTakingNumbersAtOnceNeverGetTheSameOne)
{
    TemporaryFolder folder;
    const auto counter = CertificateCounterFile(folder.Path() / "Ostracfg-kalibrace.csv");
    EXPECT_EQ(counter, folder.Path() / "Ostracfg-kalibrace.cislo");
    const auto childsNumbers = folder.Path() / "child.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::ofstream out(childsNumbers);
        for (const std::string &number : TakeNumbers(counter))
            out << number << '\n';
        // Closed before the check, because _exit would lose buffered lines and hide a failed
        // write.
        out.close();
        ::_exit(out ? 0 : 1);
    }
    // Runs alongside the child; waiting first would make the two take turns.
    std::vector<std::string> numbers = TakeNumbers(counter);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(childsNumbers);
    for (std::string line; std::getline(in, line);)
        numbers.push_back(line);

    ASSERT_EQ(numbers.size(), 2u * NumbersPerProcess);
    const std::set<std::string> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(distinct.size(), numbers.size()) << "a number given twice";
    // Eight digits, a dash and four digits make 13, so an error text that TakeNumbers kept in the
    // list is likely to show here.
    for (const std::string &number : numbers)
        EXPECT_EQ(number.size(), 13u) << number;
    EXPECT_EQ(distinct.count("20270102-0001"), 1u);
    EXPECT_EQ(distinct.count("20270102-0120"), 1u);
    EXPECT_EQ(ReadBytes(counter), "120\n");
}

TEST(CertificateNumberTest, ACounterThatHoldsNoCountIsNotStartedAfresh)
{
    TemporaryFolder folder;
    const auto counter = folder.Path() / "kalibrace.cislo";
    WriteBytes(counter, "41\n");
    std::string error;
    EXPECT_EQ(TakeCertificateNumber(counter, Noon, error), "20270102-0042");
    // A lenient reader would take 4x2 for 4 and give 0005, far below the 0042 already given.
    WriteBytes(counter, "4x2\n");
    EXPECT_EQ(TakeCertificateNumber(counter, Noon, error), std::nullopt);
    EXPECT_NE(error.find("kalibrace.cislo"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(counter), "4x2\n") << "left for a person to mend";
    EXPECT_EQ(TakeCertificateNumber(folder.Path() / "missing" / "kalibrace.cislo", Noon, error),
              std::nullopt);
}

} // namespace
