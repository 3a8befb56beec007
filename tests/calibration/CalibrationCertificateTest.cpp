/*
 * Checks how a certificate judges a calibration point: its error in percent of the range's span,
 * the verdict that follows from it, and the due date of the reference used. The verdict is asked
 * for again after each missing part is filled in, and stays NotVerified until both a check and a
 * reference still in date are there.
 */
#include "calibration/CalibrationCertificate.h"

#include <gtest/gtest.h>

namespace {

TEST(CalibrationCertificateTest, TheErrorIsInPercentOfTheRangesSpanAndTheVerdictKeepsToTheTolerance)
{
    // The error is (reading - nominal) / span * 100. For 19.45 at 19.5 mA on the 20 mA span that
    // is -0.05 / 20 * 100 = -0.25 %, outside the 0.1 % that still passes in either direction.
    const struct {
        std::uint8_t Range;
        double Nominal, Reading, Error;
        bool Within;
    } cases[] = {
        {0, 9.5, 9.51, 0.1, true},                                   // 10 mV of 10 V, at the limit
        {0, 9.5, 9.5101, 0.101, false}, {3, 0.9, 0.899, -0.1, true}, // 1 mV of 1 V
        {3, 0.9, 0.8989, -0.11, false}, {4, 19.5, 19.52, 0.1, true}, // 20 µA of 20 mA
        {4, 19.5, 19.48, -0.1, true},   {4, 19.5, 19.45, -0.25, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << int{c.Range} << ", reading " << c.Reading);
        const TPointReading point{c.Nominal, c.Reading, 5};
        EXPECT_NEAR(ErrorOfSpan(point, c.Range), c.Error, 1e-9);
        TCalibrationCertificate certificate;
        certificate.Report.RangeCode = c.Range;
        certificate.Report.CompletedAt = std::chrono::system_clock::now();
        EXPECT_EQ(certificate.Verdict(), TVerdict::NotVerified) << "no check, no pass";
        certificate.AsLeftSpan = point;
        EXPECT_EQ(certificate.Verdict(), TVerdict::NotVerified) << "no reference, no pass";
        certificate.Details.Reference = {"Fluke 5522A", "9981234",    "K-17",
                                         "CMI",         "2020-05-31", TReferenceUncertainty{}};
        EXPECT_EQ(certificate.Verdict(), TVerdict::NotVerified) << "a reference past its due date";
        EXPECT_EQ(VerdictText(certificate), "NEOVĚŘENO");
        certificate.Details.Reference.DueDate = "2999-12-31";
        EXPECT_EQ(certificate.Passed(), c.Within);
        EXPECT_EQ(VerdictText(certificate), c.Within ? "VYHOVUJE" : "NEVYHOVUJE");
    }
}

TEST(CalibrationCertificateTest, AReferencePastItsDueDateIsOverdue)
{
    const struct {
        const char *Due;
        bool Iso, Overdue;
    } cases[] = {
        {"2027-01-01", true, true},   {"2027-01-02", true, false},  {"2028-02-29", true, false},
        {"2027-02-29", false, false}, {"2027-13-01", false, false}, {"1.1.2020", false, false},
        {"2020-1-1", false, false},   {"", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Due);
        EXPECT_EQ(IsIsoDate(c.Due), c.Iso);
        // The day itself still counts as valid: against 2027-01-02 only 2027-01-01 is overdue. A
        // due date that is not a full ISO date, or is empty, is not reported as overdue.
        EXPECT_EQ(ReferenceOverdue({"", "", "", "", c.Due, std::nullopt}, "2027-01-02"), c.Overdue);
    }
}

} // namespace
