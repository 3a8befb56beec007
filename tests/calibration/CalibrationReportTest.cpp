/*
 * Runs a calibration from raw readings to its report and checks the forms it takes: the bytes with
 * their block and addresses, the JSON record, the rows for the reader and the name of the PDF. The
 * expected values are written out in full, so a change in rounding, byte order or wording shows up
 * here. The time of completion is fixed and the time zone set to UTC, which keeps dates and file
 * names the same on any machine.
 */
#include "calibration/CalibrationReport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

using Bytes = std::array<std::uint8_t, 7>;

// 2026-12-16 06:45:12 UTC
const auto CompletedAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'797'403'512));

class CalibrationReportTest : public testing::Test {
protected:
    // tzset() makes the C library take over the changed TZ; the hour in the rows and in the file
    // name depends on it.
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

    // The zero is taken before the span is computed, as the gain rests on the difference of the
    // two readings. Both steps must be accepted, or the report would be made from unfinished work.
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
    // In the first case the zero reading 12 gives the offset -12, and the span 30012 - 12 = 30000
    // times 3333 / 10000 gives 9999, the digits of nearly 10 V. Numbers of two bytes are stored
    // low byte first: -12 is F4 FF, 3333 is 05 0D, 10000 is 10 27; the places, 131, are the single
    // byte 83.
    const struct {
        std::uint8_t Input, Range;
        double Zero, Span, Applied;
        std::uint8_t Block, FirstAddress;
        Bytes Values;
        const char *Record; // what the journal keeps of it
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
         R"({"module":"KV-430","version":"1.05","address":3,"input":"AIN0","range":"0 - 10V","zero_reading":12,)"
         R"("span_reading":30012,"applied":10,"unit":"V","offset":-12,"gain":3333,"divisor":10000,"places":131,)"
         R"("block":30,"addresses":"0-6","bytes":"F4 FF 05 0D 10 27 83","write_check":"ověřeno"})",
         "10 V"},
        {5,
         3,
         -5,
         28995,
         0.9,
         31,
         88,
         {0x05, 0x00, 0x36, 0x01, 0xE8, 0x03, 0x84},
         R"({"module":"KV-430","version":"1.05","address":3,"input":"AIN5","range":"0 - 1V","zero_reading":-5,)"
         R"("span_reading":28995,"applied":0.9,"unit":"V","offset":5,"gain":310,"divisor":1000,"places":132,)"
         R"("block":31,"addresses":"88-94","bytes":"05 00 36 01 E8 03 84","write_check":"ověřeno"})",
         "0,9 V"},
        {3,
         4,
         3,
         24003,
         19.5,
         30,
         224,
         {0xFD, 0xFF, 0xBD, 0x1F, 0x10, 0x27, 0x86},
         R"({"module":"KV-430","version":"1.05","address":3,"input":"AIN3","range":"0 - 20mA","zero_reading":3,)"
         R"("span_reading":24003,"applied":19.5,"unit":"mA","offset":-3,"gain":8125,"divisor":10000,"places":134,)"
         R"("block":30,"addresses":"224-230","bytes":"FD FF BD 1F 10 27 86","write_check":"ověřeno"})",
         "19,5 mA"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Record);
        const TCalibrationReport report = Finished(c.Input, c.Range, c.Zero, c.Span, c.Applied);
        const auto bytes = ReportBytes(report);
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            EXPECT_EQ(bytes[k].Block, c.Block);
            // The seven bytes lie one after another, such as 88 to 94 for AIN5.
            EXPECT_EQ(bytes[k].Address, c.FirstAddress + k);
            EXPECT_EQ(bytes[k].Value, c.Values[k]);
        }
        EXPECT_EQ(CalibrationRecordJson(report), c.Record);

        std::map<std::string, std::string> rows;
        // The separator passed here affects the rows alone: 0.9 reads "0,9 V" there, while the
        // JSON record keeps the point.
        for (const TReportRow &row : CalibrationReportRows(report, ','))
            rows[row.Label] = row.Value;
        EXPECT_EQ(rows["Modul"], "KV-430");
        EXPECT_EQ(rows["Verze"], "1.05");
        EXPECT_EQ(rows["Datum a čas"], "2026-12-16T06:45:12.000+00:00");
        EXPECT_EQ(rows["Zadaná hodnota"], c.Applied_) << "the regional separator for the reader";
        const std::string record = c.Record;
        EXPECT_NE(record.find(rows["Bajty"]), std::string::npos);
        // rfind() from position 0 can match only at the very start, so the row may go on after
        // this word.
        EXPECT_EQ(rows["Zápis"].rfind("ověřeno", 0), 0u);
    }
}

TEST_F(CalibrationReportTest, NamesTellTheReportsApart)
{
    const TCalibrationReport report = Finished(5, 3, -5, 28995, 0.9);
    // The name is put together from module, address, input, range and time, with the spaces of "0
    // - 1V" dropped and 06:45:12 written as 064512.
    EXPECT_EQ(ReportFileName(report), "kalibrace-KV-430-a3-AIN5-0-1V-20261216-064512.pdf");
    EXPECT_EQ(MakeCalibrationReport("KV-232", 1, 0, 4, CompletedAt, {}).TypeName, "KV-232")
        << "a name without a version";
    // Dots and slashes of the module's name become underscores, one for each character, so
    // "../x/y" turns into "___x_y" and the name holds no path.
    EXPECT_EQ(ReportFileName(MakeCalibrationReport("../x/y   v.1.05", 1, 0, 4, CompletedAt, {})),
              "kalibrace-___x_y-a1-AIN0-0-20mA-20261216-064512.pdf")
        << "the module's name leads nowhere else";
}

} // namespace
