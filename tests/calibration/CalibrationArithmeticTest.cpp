/*
 * Checks the arithmetic of a two-point calibration through tables of readings and expected
 * records. TakeZero comes first and stores the zero reading and its negated, rounded offset;
 * ComputeSpan then needs that zero to turn a second reading and the applied value into the gain.
 * Both report a bad measurement without touching the work record, so the refused cases compare it
 * with its earlier state. Both round halves to the even neighbour, which is tested separately.
 */
#include "calibration/CalibrationArithmetic.h"
#include "calibration/RoundHalfToEven.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

TEST(RoundHalfToEven, TiesGoToTheEvenNeighbourInEveryRoundingMode)
{
    // The comparison treats -0.0 and 0 as equal, so the case -0.4 checks the value but not the
    // sign of the zero.
    const struct {
        double Value;
        double Rounded;
    } cases[] = {{2812.5, 2812}, {2813.5, 2814}, {0.5, 0},       {1.5, 2},   {-2.5, -2},
                 {-3.5, -4},     {2.4999999, 2}, {2.5000001, 3}, {-0.4, -0}, {65530.8, 65531}};
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.Value << " in rounding mode " << mode);
            EXPECT_EQ(RoundHalfToEven(c.Value), c.Rounded);
        }
    }
    // The rounding mode belongs to the thread and would carry over into the tests that follow.
    std::fesetround(FE_TONEAREST);
}

TEST(TakeZero, RefusesZeroAndAnyReadingWhoseOffsetWouldWrap)
{
    // The rounded reading must lie from -32767 to 32768, so that its negation fits 16 signed bits.
    // For example 32768.5 rounds to 32768 and gives -32768, while 32768.6 rounds to 32769 and is
    // refused.
    const struct {
        double Reading;
        bool Accepted;
        std::int16_t Offset;
    } cases[] = {
        {12, true, -12},
        {-5, true, 5},
        {2.5, true, -2}, // ties to even: 0xFFFE
        {3.5, true, -4}, // 0xFFFC
        {0.001, true, 0},
        {0.0, false, 0},
        {-0.0, false, 0},
        {-32767, true, 32767},
        {32768, true, -32768},
        {32768.5, true, -32768}, // rounds to the even 32768
        {32768.6, false, 0},
        {32769, false, 0},
        {-32767.5, false, 0}, // rounds to -32768, whose negation does not fit
        {-32768, false, 0},
        {8388607, false, 0},
        {std::numeric_limits<double>::quiet_NaN(), false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Reading);
        TCalibrationWork work;
        // Values that no case produces, so that a refused reading that wrote anything would show.
        work.ZeroReading = 77;
        work.Record.Offset = -77;
        EXPECT_EQ(TakeZero(work, c.Reading), c.Accepted ? TMeasurement::Accepted : TMeasurement::Bad);
        if (c.Accepted) {
            EXPECT_EQ(work.ZeroReading, c.Reading) << "the zero itself is kept unrounded";
            EXPECT_EQ(work.Record.Offset, c.Offset);
        } else {
            EXPECT_EQ(work.ZeroReading, 77) << "a refused zero changes nothing";
            EXPECT_EQ(work.Record.Offset, -77);
        }
    }
}

TEST(ComputeSpan, GainFactorMustLieStrictlyWithinItsRangesBounds)
{
    // The gain is the factor times the range's divisor and must fit 16 unsigned bits. In the first
    // case 10.0 * 1000 / (1527 - 1) = 6.55308, times 10000 and rounded gives 65531; one count less
    // in the span gives 65574, which is too large. Range 3 scales by 10000 and divides by 1000:
    // 10000 / 153 = 65.359 becomes 65359.
    const struct {
        std::uint8_t Range;
        double Zero;
        double Applied;
        double Span;
        int Gain; // -1: bad measurement
    } cases[] = {
        {0, 1, 10.0, 1527, 65531},                               // GainFactor 6.55308
        {0, 1, 10.0, 1526, -1},                                  // 6.55738
        {3, 1, 1.0, 154, 65359},                                 // 65.359
        {3, 1, 1.0, 153, -1},                                    // 65.789
        {4, 3, 19.5, 24003, 8125},   {1, -20, 4.5, 15980, 2812}, // 2812.5, ties to even
        {0, 12, 10.0, 12, -1},                                   // span equal to zero
        {0, 12, 10.0, 0, -1},                                    // span reading exactly 0
        {0, 12, 10.0, -30000, -1},                               // reversed polarity: negative GainFactor
        {0, 12, 0.0, 30012, -1},                                 // GainFactor 0
        {5, 12, 10.0, 30012, -1},                                // no such range
        {2, 2.5, 0.5, 1002.5, 5000}, // d from the unrounded zero: 1000, not 1000.5
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << int(c.Range) << ", span " << c.Span);
        TCalibrationWork work;
        ASSERT_EQ(TakeZero(work, c.Zero), TMeasurement::Accepted);
        // Copied after the zero was taken, so the comparison shows changes made by ComputeSpan
        // alone.
        const TCalibrationWork before = work;
        const TMeasurement result = ComputeSpan(work, c.Range, c.Applied, c.Span);
        if (c.Gain < 0) {
            EXPECT_EQ(result, TMeasurement::Bad);
            EXPECT_EQ(work.Record, before.Record) << "a bad span changes nothing";
            EXPECT_EQ(work.GainFactor, before.GainFactor);
        } else {
            EXPECT_EQ(result, TMeasurement::Accepted);
            EXPECT_EQ(work.Record.Gain, c.Gain);
            EXPECT_EQ(work.SpanReading, c.Span);
            EXPECT_EQ(work.AppliedValue, c.Applied);
            EXPECT_DOUBLE_EQ(work.GainFactor, c.Applied * (c.Range == 3 ? 10000 : 1000) / (c.Span - c.Zero));
        }
    }
}

TEST(ComputeSpan, EachRangeHasItsDivisorAndPlaces)
{
    const struct {
        std::uint8_t Range;
        std::uint16_t Divisor;
        std::uint8_t Places;
    } cases[] = {{0, 10000, 0x83}, {1, 10000, 0x83}, {2, 10000, 0x83}, {3, 1000, 0x84}, {4, 10000, 0x86}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Range));
        TCalibrationWork work;
        ASSERT_EQ(TakeZero(work, 10), TMeasurement::Accepted);
        // The span lies 20000 above the zero, which gives a gain of 500 in all five ranges, well
        // within the bounds.
        ASSERT_EQ(ComputeSpan(work, c.Range, 1.0, 20010), TMeasurement::Accepted);
        EXPECT_EQ(work.Record.Divisor, c.Divisor);
        EXPECT_EQ(work.Record.Places, c.Places);
    }
}

TEST(ComputeSpan, RunsAgainOnTheSameZero)
{
    TCalibrationWork work;
    ASSERT_EQ(TakeZero(work, 12), TMeasurement::Accepted);
    ASSERT_EQ(ComputeSpan(work, 0, 10.0, 30012), TMeasurement::Accepted);
    // The first run gives 10000 / 30000, a gain of 3333; the second gives 9000 / 30000 = 0.3,
    // hence 3000. The offset stays -12, since a span leaves the zero as it was.
    ASSERT_EQ(ComputeSpan(work, 0, 9.0, 30012), TMeasurement::Accepted);
    EXPECT_EQ(work.Record.Gain, 3000);
    EXPECT_EQ(work.Record.Offset, -12);
}

} // namespace
