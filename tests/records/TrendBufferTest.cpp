/*
 * Checks the buffer of trend samples: which samples it keeps, which points of one input fall into
 * a time window, how they are thinned to a limit, and where a gap breaks the line. SampleAt ties a
 * sample's time to its tick number, so pushes and expected results are both stated in ticks.
 */
#include "records/TrendBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr std::int64_t PeriodMs = 400;

// Tick 3 gives 1'000'000 + 3 * 400 = 1'001'200 ms. Only inputs 0 and 7 are set here.
TTrendSample SampleAt(std::int64_t tick, float ain0, float ain7 = 0.0f)
{
    TTrendSample sample;
    sample.TimeMs = 1'000'000 + tick * PeriodMs;
    sample.Values[0] = ain0;
    sample.Values[7] = ain7;
    return sample;
}

TEST(TrendBufferTest, HoldsTheNewestSamplesOldestFirst)
{
    TTrendBuffer buffer(3);
    // Five samples go into three places: ticks 0 and 1 are dropped, and 2, 3 and 4 remain.
    for (int tick = 0; tick < 5; ++tick)
        buffer.Push(SampleAt(tick, static_cast<float>(tick)));
    ASSERT_EQ(buffer.Size(), 3u);
    EXPECT_EQ(buffer.At(0).Values[0], 2.0f);
    EXPECT_EQ(buffer.At(2).Values[0], 4.0f);

    EXPECT_EQ(TTrendBuffer().Capacity(), 9000u) << "an hour of 400 ms ticks";
}

TEST(TrendBufferTest, PointsOfATimeWindowIncludeItsEnds)
{
    TTrendBuffer buffer;
    // Input 0 stays at zero while input 7 carries the tick, so reading the wrong input would show.
    for (int tick = 0; tick < 10; ++tick)
        buffer.Push(SampleAt(tick, 0.0f, static_cast<float>(tick)));
    const auto from = SampleAt(3, 0).TimeMs;
    const auto to = SampleAt(5, 0).TimeMs;
    // The limit of 100 is far above the three points expected, so no thinning takes part.
    EXPECT_EQ(buffer.Points(7, from, to, 100),
              (std::vector<TTrendPoint>{{from, 3.0f}, {from + PeriodMs, 4.0f}, {to, 5.0f}}));
    EXPECT_EQ(buffer.Points(7, from - 1, from + 1, 100).size(), 1u);
    // The window opens 1 ms after one sample and closes 1 ms before the next.
    EXPECT_TRUE(buffer.Points(7, to + 1, to + PeriodMs - 1, 100).empty()) << "between two samples";
    // Inputs count from 0 to 7. Index 8 must give an empty list, not a read past the values.
    EXPECT_TRUE(buffer.Points(8, from, to, 100).empty()) << "no such input";
}

TEST(TrendBufferTest, ThinnedPointsKeepAShortSpikeAndADip)
{
    TTrendBuffer buffer;
    // The spike and the dip last one sample each. Taking every n-th sample or averaging could lose
    // them.
    for (int tick = 0; tick < 9000; ++tick)
        buffer.Push(SampleAt(tick, tick == 4321 ? 5.0f : tick == 7000 ? -3.0f : 1.0f));
    // Tick 9000 is one past the last sample pushed, so the window covers the whole buffer, which
    // holds exactly these 9000.
    const auto points = buffer.Points(0, 0, SampleAt(9000, 0).TimeMs, 1200);
    ASSERT_LE(points.size(), 1200u);
    // The lower bound makes the thinning use most of the points it is allowed.
    ASSERT_GE(points.size(), 1000u);
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(), [](const TTrendPoint &a, const TTrendPoint &b) {
        return a.TimeMs < b.TimeMs;
    }));
    // Time and value are compared together: an extreme must keep its own time and not move to the
    // edge of a group.
    EXPECT_NE(std::find(points.begin(), points.end(), TTrendPoint{SampleAt(4321, 0).TimeMs, 5.0f}),
              points.end());
    EXPECT_NE(std::find(points.begin(), points.end(), TTrendPoint{SampleAt(7000, 0).TimeMs, -3.0f}),
              points.end());
    EXPECT_EQ(points.front().TimeMs, SampleAt(0, 0).TimeMs);
}

TEST(TrendBufferTest, ThePointAfterFailedTicksBreaksTheLineAlsoWhenThinned)
{
    TTrendBuffer buffer;
    for (int tick = 0; tick < 9000; ++tick) {
        TTrendSample sample = SampleAt(tick, 1.0f);
        // One gap lies close to the start and one far inside, so the flag is checked in different
        // places of the thinned list.
        sample.AfterGap = tick == 5 || tick == 6000;
        buffer.Push(sample);
    }
    const auto breaks = [](const std::vector<TTrendPoint> &points) {
        std::vector<std::int64_t> times;
        for (const TTrendPoint &point : points) {
            if (point.AfterGap)
                times.push_back(point.TimeMs);
        }
        return times;
    };
    const auto end = SampleAt(9000, 0).TimeMs;
    // A limit equal to the number of samples leaves them unthinned, and the flags stay on their
    // own ticks.
    EXPECT_EQ(breaks(buffer.Points(0, 0, end, 9000)),
              (std::vector<std::int64_t>{SampleAt(5, 0).TimeMs, SampleAt(6000, 0).TimeMs}));
    // Thinned, the break falls on the first point drawn after the gap.
    const auto thinned = buffer.Points(0, 0, end, 1200);
    const auto thinnedBreaks = breaks(thinned);
    ASSERT_EQ(thinnedBreaks.size(), 2u);
    for (const auto &[gapTick, drawn] : {std::pair{5, thinnedBreaks[0]}, std::pair{6000, thinnedBreaks[1]}}) {
        SCOPED_TRACE(gapTick);
        // Thinning may drop the flagged sample itself, so the break may come later than the gap,
        // but not earlier.
        EXPECT_GE(drawn, SampleAt(gapTick, 0).TimeMs);
        // Searching backwards finds the last point drawn before the break. If it lay after the
        // gap, the line would already have crossed the gap unbroken.
        const auto before = std::find_if(thinned.rbegin(), thinned.rend(),
                                         [&](const TTrendPoint &point) { return point.TimeMs < drawn; });
        ASSERT_NE(before, thinned.rend());
        EXPECT_LT(before->TimeMs, SampleAt(gapTick, 0).TimeMs) << "the point before lies before the gap";
    }
    // The window runs from tick 6 to tick 5999 and so leaves out both flagged samples, 5 and 6000.
    EXPECT_TRUE(breaks(buffer.Points(0, SampleAt(6, 0).TimeMs, SampleAt(5999, 0).TimeMs, 1200)).empty())
        << "no gap inside the window";
}

} // namespace
