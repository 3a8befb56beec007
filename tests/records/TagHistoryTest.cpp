/*
 * Writes calibration lines to a journal in a temporary folder, reads them back and checks how they
 * are grouped into histories by tag, input and range. Points builds the measured points as JSON
 * text, Calibrate puts them in a journal line and returns the number the journal gave it, and the
 * tests use that number to add later lines or to replace a certificate. The order of the Calibrate
 * calls matters, because the expected indexes follow it.
 */
#include "records/TagHistory.h"

#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

// A fixed time keeps the test independent of the clock. Divided by the 86,400 seconds of a day the
// number leaves 43,200, which is 12:00 UTC.
const auto Noon = std::chrono::system_clock::time_point(std::chrono::seconds(1'798'891'200));

std::string Points(const std::vector<std::pair<double, double>> &errors)
{
    std::string json = "[";
    for (const auto &[percent, error] : errors) {
        // A size of 1 means that only the opening bracket is there, so the first point gets no
        // comma. An empty list gives "[]".
        if (json.size() > 1)
            json += ",";
        // The nominal value follows the 0 - 10V range: 50 percent becomes 5 V. std::to_string
        // writes six decimals, enough for the errors of 0.001 used below.
        json += "{\"percent\":" + std::to_string(percent) + ",\"nominal\":" + std::to_string(percent / 10) +
                ",\"mean\":1.5,\"spread\":0.0005,\"samples\":5,\"error_percent\":" + std::to_string(error) +
                ",\"u_percent\":0.02,\"verdict\":\"pass\"}";
    }
    return json + "]";
}

// A journal as the calibration writes it: a calibration line per calibration, results after it.
class TagHistoryTest : public testing::Test {
protected:
    std::string Calibrate(const std::string &tag, int input, int range, const std::string &asFound,
                          const std::string &more = "")
    {
        std::string error;
        const auto number = JournalWithNewNumber(
            Place, Noon,
            [&](const std::string &n) {
                // The text holds only the fields, without outer braces. Day is raised before use,
                // so the first line of a test is dated the 1st and the next the 2nd; the "0"
                // before it is fixed, which leaves room for nine calls in one test.
                return "\"kind\":\"calibration\",\"number\":\"" + n + "\",\"time\":\"2027-01-0" +
                       std::to_string(++Day) + "T10:00:00.000+01:00\",\"tag\":\"" + tag +
                       "\",\"input\":" + std::to_string(input) + ",\"range\":" + std::to_string(range) +
                       ",\"range_text\":\"0 - 10V\",\"unit\":\"V\",\"as_found\":" + asFound +
                       ",\"verdict\":\"not verified\",\"tolerance_percent\":0.1" + more;
            },
            error);
        // ASSERT_TRUE cannot stand in a function that returns a value, so a failure is noted here
        // and an empty number goes back.
        EXPECT_TRUE(number) << error;
        return number.value_or("");
    }

    TemporaryFolder Folder;
    // Place is built from Folder's path, so Folder has to be declared before it.
    TRecordPlace Place{Folder.Path(), "", {}};
    int Day = 0;
};

TEST_F(TagHistoryTest, ATagsCalibrationsPerInputAndRangeOldestFirst)
{
    const std::string first = Calibrate("PT-101", 0, 0, Points({{0, 0.01}, {50, 0.02}, {100, 0.03}}));
    Calibrate("PT-102", 0, 0, Points({{0, 0.5}}));
    const std::string second = Calibrate("PT-101", 0, 0, Points({{0, 0.02}, {25, 0.03}, {100, 0.05}}));
    Calibrate("PT-101", 1, 3, Points({{0, -0.01}}));
    std::string error;
    // The line carries the number of the third calibration, index 2 in the list read back, and
    // changes its verdict from "not verified" to "pass".
    ASSERT_TRUE(JournalAppend(Place,
                              "\"kind\":\"results\",\"number\":\"" + second + "\",\"as_left\":" +
                                  Points({{0, 0.001}, {100, 0.002}}) + ",\"verdict\":\"pass\"",
                              error))
        << error;
    ASSERT_TRUE(
        JournalAppend(Place, "\"kind\":\"pdf\",\"number\":\"" + second + "\",\"sha256\":\"00\"", error));

    const auto calibrations = ReadJournalCalibrations(Place, error);
    // Six lines were written, but the results and pdf lines do not count as calibrations of their
    // own.
    ASSERT_EQ(calibrations.size(), 4u) << error;
    EXPECT_EQ(calibrations[2].Verdict, "pass") << "the results line completes its calibration";
    ASSERT_EQ(calibrations[2].AsLeft.size(), 2u);
    EXPECT_DOUBLE_EQ(calibrations[2].AsLeft[1].ErrorPercent, 0.002);
    EXPECT_EQ(calibrations[2].AsFound.size(), 3u) << "what the results line leaves out stays";
    EXPECT_EQ(calibrations[2].AsFound[1].Samples, 5);
    EXPECT_DOUBLE_EQ(calibrations[2].TolerancePercent, 0.1);

    const auto histories = TagHistories(calibrations, "PT-101");
    ASSERT_EQ(histories.size(), 2u);
    EXPECT_EQ(histories[0].Input, 0);
    // The union of both calibrations' points, sorted: 0, 50, 100 and 0, 25, 100 give 0, 25, 50,
    // 100.
    EXPECT_EQ(histories[0].Percents, (std::vector<double>{0, 25, 50, 100}));
    ASSERT_EQ(histories[0].Calibrations.size(), 2u);
    EXPECT_EQ(histories[0].Calibrations[0].Number, first);
    // The first calibration was not measured at 25 percent, so there is no value, and none is
    // interpolated from 0 and 50.
    EXPECT_EQ(AsFoundErrorAt(histories[0].Calibrations[0], 25), std::nullopt);
    EXPECT_DOUBLE_EQ(*AsFoundErrorAt(histories[0].Calibrations[1], 100), 0.05);
    EXPECT_EQ(histories[1].Range, 3);
    EXPECT_TRUE(TagHistories(calibrations, "PT-999").empty());

    // The previous as-left of the tag, input and range: the one before the given number.
    EXPECT_EQ(PreviousAsLeft(calibrations, "PT-101", 0, 0)->Number, second);
    // Only the first calibration comes before this number, and no results line gave it as-left
    // points.
    EXPECT_EQ(PreviousAsLeft(calibrations, "PT-101", 0, 0, second), std::nullopt) << "the first had none";
    EXPECT_EQ(PreviousAsLeft(calibrations, "PT-101", 1, 3), std::nullopt);
}

TEST_F(TagHistoryTest, ACertificateIssuedAgainStandsInPlaceOfTheOneItReplaces)
{
    const std::string first = Calibrate("PT-101", 0, 0, Points({{0, 0.01}}));
    const std::string again =
        Calibrate("PT-101", 0, 0, Points({{0, 0.01}}), ",\"replaces\":\"" + first + "\"");
    std::string error;
    const auto histories = TagHistories(ReadJournalCalibrations(Place, error), "PT-101");
    ASSERT_EQ(histories.size(), 1u);
    // Two lines were written for the tag, yet the history keeps just the one that names the other
    // in "replaces".
    ASSERT_EQ(histories[0].Calibrations.size(), 1u);
    EXPECT_EQ(histories[0].Calibrations[0].Number, again);
    EXPECT_EQ(histories[0].Calibrations[0].Replaces, first);
    EXPECT_TRUE(JournalHasPdf(Place, first) == false);
}

} // namespace
