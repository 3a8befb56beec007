#include "calibration/CalibrationReport.h"

#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

using Bytes = std::array<std::uint8_t, 7>;

// 2026-12-16 06:45:12 UTC
const auto CompletedAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'797'403'512));

class CalibrationReportTest : public testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override
    {
        ::unsetenv("TZ");
        ::tzset();
    }

    static TCalibrationReport Finished(std::uint8_t input, std::uint8_t range, double zero, double span,
                                       double applied)
    {
        TCalibrationWork work;
        EXPECT_EQ(TakeZero(work, zero), TMeasurement::Accepted);
        EXPECT_EQ(ComputeSpan(work, range, applied, span), TMeasurement::Accepted);
        return MakeCalibrationReport("KV-430   v.1.05", 3, input, range, CompletedAt, work);
    }
};

TEST_F(CalibrationReportTest, TheReportHoldsTheBytesWhereTheyWereWrittenAndVerified)
{
    const struct {
        std::uint8_t Input, Range;
        double Zero, Span, Applied;
        std::uint8_t Block, FirstAddress;
        Bytes Values;
        const char *Journal;
        const char *Applied_;
    } cases[] = {
        {0,
         0,
         12,
         30012,
         10.0,
         30,
         0,
         {0xF4, 0xFF, 0x05, 0x0D, 0x10, 0x27, 0x83},
         "2026-12-16T06:45:12.000+00:00,KV-430,1.05,3,AIN0,0 - 10V,12,30012,10,V,-12,3333,10000,131,30,0-6,"
         "F4 FF 05 0D 10 27 83,ověřeno,20261216-0001",
         "10 V"},
        {5,
         3,
         -5,
         28995,
         0.9,
         31,
         88,
         {0x05, 0x00, 0x36, 0x01, 0xE8, 0x03, 0x84},
         "2026-12-16T06:45:12.000+00:00,KV-430,1.05,3,AIN5,0 - 1V,-5,28995,0.9,V,5,310,1000,132,31,88-94,"
         "05 00 36 01 E8 03 84,ověřeno,20261216-0001",
         "0,9 V"},
        {3,
         4,
         3,
         24003,
         19.5,
         30,
         224,
         {0xFD, 0xFF, 0xBD, 0x1F, 0x10, 0x27, 0x86},
         "2026-12-16T06:45:12.000+00:00,KV-430,1.05,3,AIN3,0 - "
         "20mA,3,24003,19.5,mA,-3,8125,10000,134,30,224-230,"
         "FD FF BD 1F 10 27 86,ověřeno,20261216-0001",
         "19,5 mA"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Journal);
        const TCalibrationReport report = Finished(c.Input, c.Range, c.Zero, c.Span, c.Applied);
        const auto bytes = ReportBytes(report);
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            EXPECT_EQ(bytes[k].Block, c.Block);
            EXPECT_EQ(bytes[k].Address, c.FirstAddress + k);
            EXPECT_EQ(bytes[k].Value, c.Values[k]);
        }
        EXPECT_EQ(CalibrationJournalLine(report, "20261216-0001"), c.Journal);

        std::map<std::string, std::string> rows;
        for (const TReportRow &row : CalibrationReportRows(report, ','))
            rows[row.Label] = row.Value;
        EXPECT_EQ(rows["Modul"], "KV-430");
        EXPECT_EQ(rows["Verze"], "1.05");
        EXPECT_EQ(rows["Datum a čas"], "2026-12-16T06:45:12.000+00:00");
        EXPECT_EQ(rows["Zadaná hodnota"], c.Applied_) << "the regional separator for the reader";
        const std::string journal = c.Journal;
        EXPECT_NE(journal.find(rows["Bajty"]), std::string::npos);
        EXPECT_EQ(rows["Zápis"].rfind("ověřeno", 0), 0u);
    }
}

TEST_F(CalibrationReportTest, NamesTellTheReportsApart)
{
    const TCalibrationReport report = Finished(5, 3, -5, 28995, 0.9);
    EXPECT_EQ(ReportFileName(report), "kalibrace-KV-430-a3-AIN5-0-1V-20261216-064512.pdf");
    EXPECT_EQ(MakeCalibrationReport("KV-232", 1, 0, 4, CompletedAt, {}).TypeName, "KV-232")
        << "a name without a version";
    EXPECT_EQ(ReportFileName(MakeCalibrationReport("../x/y   v.1.05", 1, 0, 4, CompletedAt, {})),
              "kalibrace-___x_y-a1-AIN0-0-20mA-20261216-064512.pdf")
        << "the module's name leads nowhere else";
}

TEST_F(CalibrationReportTest, TheJournalIsAppendedToAndNeverRewritten)
{
    TemporaryFolder folder;
    const auto journal = folder.Path() / "kalibrace.csv";
    const TCalibrationReport first = Finished(0, 0, 12, 30012, 10.0);
    const TCalibrationReport second = Finished(3, 4, 3, 24003, 19.5);
    std::string error;

    ASSERT_TRUE(AppendToCalibrationJournal(journal, first, "1", error)) << error;
    EXPECT_EQ(ReadBytes(journal),
              CalibrationJournalHeader() + "\n" + CalibrationJournalLine(first, "1") + "\n");

    // Somebody added a remark in a spreadsheet; it stays, byte for byte.
    const std::string before = ReadBytes(journal) + "poznámka; kontrola 12/2026";
    WriteBytes(journal, before);
    ASSERT_TRUE(AppendToCalibrationJournal(journal, second, "2", error)) << error;
    EXPECT_EQ(ReadBytes(journal), before + "\n" + CalibrationJournalLine(second, "2") + "\n");

    EXPECT_FALSE(AppendToCalibrationJournal(folder.Path(), second, "2", error)) << "a folder in its place";
    EXPECT_FALSE(error.empty());
}

} // namespace
