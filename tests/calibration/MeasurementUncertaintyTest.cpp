/*
 * Checks the arithmetic of measurement uncertainty and the verdicts drawn from it. UncertaintyOf
 * turns a reading, its range, the calibration record and the inputs into a budget of terms, and
 * the tests compare each term, the combined value and the expanded one with figures worked by
 * hand. PointVerdict then weighs an error and its uncertainty against the tolerance, and
 * OverallVerdict joins the points into one result. The verdict tests pass plain numbers, so they
 * do not depend on the budget being right.
 */
#include "calibration/MeasurementUncertainty.h"
#include "calibration/DecisionRule.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using TKind = TUncertaintyTerm::TKind;

// Each budget worked by hand; the standard uncertainties in the unit of the point.
TEST(MeasurementUncertaintyTest, EachContributionAndTheExpandedUncertaintyAsWorkedByHand)
{
    // A contribution known only by its limits counts as evenly spread between them, and its
    // standard uncertainty is the half-width divided by √3.
    const double r3 = std::sqrt(3.0);
    // Standard lists the terms in the order the budget must give them. A contribution without data
    // has no term at all: the 0 - 1V row has no reference and a single reading without spread, so
    // two terms remain.
    const struct {
        const char *Case;
        std::uint8_t Range;
        TCalibrationRecord Record;
        TPointReading Point;
        TUncertaintyInputs Inputs;
        std::vector<std::pair<TKind, double>> Standard;
        double ExpandedPercent;
    } cases[] = {
        // 0 - 10V at 5 V: reference (0.01 % × 5 V + 0.2 mV) / 2 = 0.35 mV; resolution 1 mV / 2 / √3;
        // quantisation 5 V / (2 × 3333) / √3; repeatability 0.5 mV / √5. u = 0.66586 mV,
        // U = 1.33172 mV = 0.013317 % of 10 V.
        {"0 - 10V",
         0,
         {-12, 3333, 10000, 0x83},
         {5.0, 5.001, 5, 0.0005},
         {TReferenceUncertainty{0.01, 0.0002, 2.0}},
         {{TKind::Reference, 0.00035},
          {TKind::Resolution, 0.0005 / r3},
          {TKind::Quantisation, 5.0 / 6666.0 / r3},
          {TKind::Repeatability, 0.0005 / std::sqrt(5.0)}},
         0.0133172195},
        // The same at 28 °C with 0.005 % of span per °C: 0.005 % × 10 V × 5 °C = 2.5 mV, / √3.
        {"0 - 10V, warm",
         0,
         {-12, 3333, 10000, 0x83},
         {5.0, 5.001, 5, 0.0005},
         {TReferenceUncertainty{0.01, 0.0002, 2.0}, 0.005, 28.0},
         {{TKind::Reference, 0.00035},
          {TKind::Resolution, 0.0005 / r3},
          {TKind::Quantisation, 5.0 / 6666.0 / r3},
          {TKind::Repeatability, 0.0005 / std::sqrt(5.0)},
          {TKind::Temperature, 0.0025 / r3}},
         0.0317912200},
        // 0 - 1V at 1 V, one reading, no reference: resolution 0.1 mV / 2 / √3, quantisation
        // 1 V / (2 × 333) / √3 = 0.867 mV: U = 1.7347 mV, 0.173 % of span, more than 0.1 %.
        {"0 - 1V",
         3,
         {0, 333, 1000, 0x84},
         {1.0, 0.999, 1, 0.0},
         {},
         {{TKind::Resolution, 0.00005 / r3}, {TKind::Quantisation, 1.0 / 666.0 / r3}},
         0.1734745614},
        // 0 - 20mA at 20 mA: reference (0.02 % × 20 mA + 1 µA) / 2 = 2.5 µA; resolution 1 µA / 2 / √3;
        // quantisation 20 mA / (2 × 6667) / √3; repeatability 2 µA / √5. U = 5.6154 µA = 0.028 %.
        {"0 - 20mA",
         4,
         {3, 6667, 10000, 0x86},
         {20.0, 20.001, 5, 0.002},
         {TReferenceUncertainty{0.02, 0.001, 2.0}},
         {{TKind::Reference, 0.0025},
          {TKind::Resolution, 0.0005 / r3},
          {TKind::Quantisation, 20.0 / 13334.0 / r3},
          {TKind::Repeatability, 0.002 / std::sqrt(5.0)}},
         0.0280771408},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        const TUncertaintyBudget budget = UncertaintyOf(c.Point, c.Range, c.Record, c.Inputs);
        // An assertion, because the loop below indexes the budget's terms by the length of the
        // expected list.
        ASSERT_EQ(budget.Terms.size(), c.Standard.size());
        // The sum is built from the expected terms, not from the budget's own, so a wrong term
        // cannot hide in a matching total. In the first row the squares are 0.1225 + 0.0833 +
        // 0.1875 + 0.05 = 0.4434 mV², whose root is 0.66586 mV.
        double squares = 0.0;
        for (std::size_t t = 0; t < c.Standard.size(); ++t) {
            EXPECT_EQ(budget.Terms[t].Kind, c.Standard[t].first);
            EXPECT_NEAR(budget.Terms[t].Standard(), c.Standard[t].second, 1e-12);
            squares += c.Standard[t].second * c.Standard[t].second;
        }
        EXPECT_NEAR(budget.Combined, std::sqrt(squares), 1e-12);
        // The expanded uncertainty is the combined one times the coverage factor 2, whatever
        // factor the reference was stated with.
        EXPECT_NEAR(budget.Expanded, 2.0 * std::sqrt(squares), 1e-12);
        // A wider tolerance than above, since the expected percentages are typed with ten
        // decimals.
        EXPECT_NEAR(budget.ExpandedPercent, c.ExpandedPercent, 1e-9);
    }
}

TEST(MeasurementUncertaintyTest, AReferenceStatedAtAnotherCoverageFactorIsDividedByIts)
{
    // 0.003 V stated at k = 3 is a standard uncertainty of 0.001 V, and the budget expands it with
    // its own factor to 0.002 V. Dividing by a fixed 2 would give 0.0015 V.
    TUncertaintyInputs inputs{TReferenceUncertainty{0.0, 0.003, 3.0}};
    const TUncertaintyBudget budget = UncertaintyOf({1.0, 1.0, 1, 0.0}, 0, {}, inputs);
    ASSERT_EQ(budget.Terms.size(), 1u) << "no record, no resolution or quantisation";
    EXPECT_NEAR(budget.Terms[0].Standard(), 0.001, 1e-15);
    EXPECT_NEAR(budget.Expanded, 0.002, 1e-15);
}

// ILAC-G8, tolerance 0.1 % of span.
TEST(DecisionRuleTest, PassFailAndConditionalUnderBothRules)
{
    // The simple rule compares the size of the error with the limit and ignores U. The guarded
    // rule passes when |error| + U is within the limit, fails when |error| - U is beyond it, and
    // is conditional between: 0.12 - 0.03 = 0.09 is still inside, 0.14 - 0.03 = 0.11 is not. A sum
    // exactly at the limit counts as inside, and the two rows there must hold in spite of binary
    // rounding.
    const struct {
        double Error, U;
        TVerdict Simple, Guarded;
    } cases[] = {
        {0.05, 0.03, TVerdict::Pass, TVerdict::Pass},
        {0.07, 0.03, TVerdict::Pass, TVerdict::Pass},        // 0.07 + 0.03 at the limit
        {0.09, 0.03, TVerdict::Pass, TVerdict::Conditional}, // straddles 0.1
        {0.10, 0.00, TVerdict::Pass, TVerdict::Pass},
        {-0.12, 0.03, TVerdict::Fail, TVerdict::Conditional},
        {0.13, 0.03, TVerdict::Fail, TVerdict::Conditional}, // 0.13 − 0.03 at the limit
        {-0.14, 0.03, TVerdict::Fail, TVerdict::Fail},
        {0.0, 0.17, TVerdict::Pass, TVerdict::Conditional}, // 0 - 1V: U alone exceeds it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "error " << c.Error << ", U " << c.U);
        EXPECT_EQ(PointVerdict(c.Error, c.U, 0.1, TDecisionRule::Simple), c.Simple);
        EXPECT_EQ(PointVerdict(c.Error, c.U, 0.1, TDecisionRule::Guarded), c.Guarded);
    }
}

TEST(DecisionRuleTest, TheWorstPointDecidesAndNothingIsVerifiedWithoutAValidReference)
{
    using enum TVerdict;
    // Without a valid reference even a failed point gives "not verified", so that question comes
    // before the points are weighed. An empty list gives the same result and must not pass for
    // want of a failure.
    const struct {
        std::vector<TVerdict> Points;
        bool Reference;
        TVerdict Overall;
    } cases[] = {
        {{Pass, Pass, Pass}, true, Pass},
        {{Pass, Conditional, Pass}, true, Conditional},
        {{Conditional, Fail, Pass}, true, Fail},
        {{Pass, Pass}, false, NotVerified},
        {{Fail}, false, NotVerified},
        {{}, true, NotVerified},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OverallVerdict(c.Points, c.Reference), c.Overall);
    EXPECT_EQ(ParseDecisionRule("guarded"), TDecisionRule::Guarded);
    EXPECT_EQ(ParseDecisionRule("simple"), TDecisionRule::Simple);
    // The names of the rules are matched with their case; an unknown one gives an empty optional
    // and no default.
    EXPECT_FALSE(ParseDecisionRule("Guarded"));
    EXPECT_STREQ(VerdictKey(NotVerified), "not verified");
}

} // namespace
