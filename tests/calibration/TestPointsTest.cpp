/*
 * Checks the test points of a calibration: parsing their setting, turning a percentage into a
 * nominal value, averaging samples into a reading and finding the points that were missed. The
 * functions are called directly with literal values, so no module is needed.
 */
#include "calibration/TestPoints.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(TestPointsTest, ASettingHoldsTheZeroAPointBetweenAndTheSpanInAscendingOrder)
{
    const struct {
        const char *Text;
        std::optional<std::vector<double>> Points;
    } cases[] = {
        {"0;25;50;75;100", DefaultTestPoints},
        {"0,50,100", std::vector<double>{0, 50, 100}},
        {" 0 ; 10.5 ;100 ", std::vector<double>{0, 10.5, 100}},
        {"0;100", std::nullopt},       // no middle
        {"10;50;100", std::nullopt},   // no zero
        {"0;50;90", std::nullopt},     // no span
        {"0;75;50;100", std::nullopt}, // not ascending
        {"0;50;50;100", std::nullopt},
        {"0;50;120", std::nullopt},
        {"0;x;100", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ParseTestPoints(c.Text), c.Points);
    }
    EXPECT_EQ(TestPointsText(DefaultTestPoints), "0;25;50;75;100");
    // A point is a percentage of the range's span: 25 % of 10 V is 2.5 V, and 75 % of 20 mA, range
    // code 4, is 15 mA.
    EXPECT_DOUBLE_EQ(NominalOf(25, 0), 2.5);
    EXPECT_DOUBLE_EQ(NominalOf(75, 4), 15.0);
}

TEST(TestPointsTest, APointIsTheMeanOfItsSamplesWithTheirStandardDeviation)
{
    const TPointReading point = PointOfSamples(5.0, {5.001, 5.002, 5.003, 5.002, 5.002});
    EXPECT_NEAR(point.Reading, 5.002, 1e-12);
    EXPECT_EQ(point.Samples, 5);
    // Squares 1e-6, 0, 1e-6, 0, 0 over n − 1 = 4: s = √(0.5e-6).
    EXPECT_NEAR(point.Spread, std::sqrt(0.5e-6), 1e-12);
    // With one sample n - 1 is 0, so the spread must be set to zero and not divided.
    EXPECT_EQ(PointOfSamples(1.0, {1.5}).Spread, 0.0);
    EXPECT_EQ(PointOfSamples(0.5, {0.4994, 0.4994, 0.4994}).Spread, 0.0) << "no rounding residue";
}

TEST(TestPointsTest, APointMissedBeforeOrAfterIsUntested)
{
    TTestPointResults results({0, 50, 100});
    results.AsFound = {TPointReading{}, std::nullopt, TPointReading{}};
    results.AsLeft = {TPointReading{}, TPointReading{}, std::nullopt};
    // One of the two readings is not enough: 50 lacks the first, 100 the second.
    EXPECT_EQ(results.Untested(), (std::vector<double>{50, 100}));
}

} // namespace
