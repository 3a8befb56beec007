/*
 * Checks how the fields of a certificate are read and how a finished certificate becomes journal
 * text. The reading tests hand ReadCertificateFields a map from key to text, usually a complete
 * set with one or more values changed, and look at what it reports as missing or invalid and at
 * the settings it parsed. The last test fills a certificate by hand and compares pieces of the
 * text made for the journal's calibration, results and PDF records.
 */
#include "calibration/CertificateFields.h"
#include "calibration/CalibrationJournalMembers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// A key the map lacks is answered with an empty string, and the reader takes that as a field not
// given. Read({}) therefore stands for a user who filled in nothing.
TCertificateInput Read(const std::map<std::string, std::string> &given)
{
    return ReadCertificateFields([&](const TCertificateField &field) {
        const auto found = given.find(field.Key);
        return found == given.end() ? std::string() : found->second;
    });
}

// Just the nine required fields and no optional one, so a reading of it has nothing missing and
// keeps the defaults. The tests copy the map before they change it.
const std::map<std::string, std::string> Complete{
    {"laboratory", "Kalibrační laboratoř Ostrava"},
    {"laboratory-address", "Výstavní 12, Ostrava"},
    {"place", "rozvodna R3"},
    {"authorised", "Ing. Petr Malý"},
    {"authorised-role", "vedoucí laboratoře"},
    {"technician", "Jana Dvořáková"},
    {"customer", "Teplárna a.s."},
    {"ambient", "22,5"},
    {"humidity", "45"},
};

TEST(CertificateFieldsTest, EveryRequiredFieldMissingIsNamed)
{
    const TCertificateInput none = Read({});
    // ElementsAre compares the order too. The names come in the reader's own order of fields; the
    // map would have put "ambient" first.
    EXPECT_THAT(none.Missing,
                ElementsAre("laboratory", "laboratory-address", "place", "authorised", "authorised-role",
                            "technician", "customer", "ambient", "humidity"));
    const TCertificateInput complete = Read(Complete);
    EXPECT_TRUE(complete.Missing.empty());
    EXPECT_EQ(complete.Invalid, "");
    EXPECT_EQ(complete.Details.Temperature, 22.5) << "a decimal comma as well as a point";
    EXPECT_EQ(complete.Settings.TestPoints, DefaultTestPoints);
    EXPECT_EQ(complete.Settings.Samples, DefaultPointSamples);
    EXPECT_EQ(complete.Settings.Rule, TDecisionRule::Simple);

    std::map<std::string, std::string> named = Complete;
    // A reference once named makes five more fields required. Its absolute uncertainty and its
    // coverage factor stay optional, so they are not in the list.
    named["reference"] = "Fluke 5522A";
    EXPECT_THAT(Read(named).Missing,
                ElementsAre("reference-serial", "reference-certificate", "reference-issuer", "reference-due",
                            "reference-uncertainty-percent"));
}

TEST(CertificateFieldsTest, AFieldThatIsNotWhatItMustBeIsRefused)
{
    // Each row changes one field of the complete set. The expected text is only the start of the
    // message, the key and in two rows the reason, so the rest of the wording may change freely.
    const struct {
        const char *Key, *Value, *Invalid;
    } cases[] = {
        {"ambient", "hot", "ambient: "},
        {"humidity", "120", "humidity: "},
        {"reference-uncertainty-percent", "trust me", "reference-uncertainty-percent: "},
        {"decision-rule", "lenient", "decision-rule: simple or guarded"},
        {"points", "0;100", "points: "},
        {"samples", "2.5", "samples: "},
        {"reference-due", "31.3.2027", "reference-due: a date YYYY-MM-DD"},
        {"tolerance", "0", "tolerance: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Key);
        std::map<std::string, std::string> given = Complete;
        // Assignment overwrites "ambient" and "humidity" and adds the other keys. "reference-due"
        // is added without a named reference, and its form is checked all the same.
        given[c.Key] = c.Value;
        EXPECT_THAT(Read(given).Invalid, testing::StartsWith(c.Invalid));
    }
    std::map<std::string, std::string> given = Complete;
    // insert leaves a key that is already there untouched, so this works only because none of the
    // six is in the complete set.
    given.insert({{"decision-rule", "guarded"},
                  {"points", "0;50;100"},
                  {"samples", "3"},
                  {"reference-uncertainty-percent", "0,01"},
                  {"reference-uncertainty-absolute", "0.0002"},
                  {"reference-k", "2"}});
    const TCertificateInput read = Read(given);
    EXPECT_EQ(read.Settings.Rule, TDecisionRule::Guarded);
    EXPECT_EQ(read.Settings.TestPoints, (std::vector<double>{0, 50, 100}));
    EXPECT_EQ(read.Settings.Samples, 3);
    // An assertion, because the next two lines dereference the optional.
    ASSERT_TRUE(read.Details.Reference.Uncertainty);
    EXPECT_EQ(read.Details.Reference.Uncertainty->PercentOfReading, 0.01);
    EXPECT_EQ(read.Details.Reference.Uncertainty->Absolute, 0.0002);
}

TEST(CertificateFieldsTest, TheJournalLinesHoldEveryPointWithItsErrorUAndVerdict)
{
    TCalibrationCertificate certificate;
    certificate.Number = "OVA1-20270103-0007";
    certificate.Report.TypeName = "KV-430";
    certificate.Report.Version = "1.05";
    certificate.Report.ModuleAddress = 1;
    certificate.Report.Input = 2;
    certificate.Report.Work.Record = {-12, 3333, 10000, 0x83};
    certificate.Details.ModuleTag = "PT-101";
    certificate.Details.Reference = {"Fluke", "99", "K-1", "ČMI", "2099-01-01", TReferenceUncertainty{}};
    certificate.Points = TTestPointResults({0, 50, 100});
    // The readings match the points 0, 50 and 100 by position. The gap is at 50 before and at 100
    // after, so each list makes a different point untested.
    certificate.Points.AsFound = {TPointReading{0.0, 0.001, 5, 0.0005}, std::nullopt,
                                  TPointReading{10, 10.02, 5, 0}};
    certificate.Points.AsLeft = {TPointReading{0.0, 0.0, 5, 0.0}, TPointReading{5, 5.001, 5, 0},
                                 std::nullopt};

    const std::string calibration = CalibrationJournalMembers(certificate, certificate.Number);
    // rfind from position 0 can match only at the start, which makes this a test of the prefix.
    // The text stops where the time begins, since that value is not compared.
    EXPECT_EQ(calibration.rfind(R"("kind":"calibration","number":"OVA1-20270103-0007","time":")", 0), 0u);
    EXPECT_THAT(calibration,
                HasSubstr(R"("module":{"type":"KV-430","version":"1.05","address":1},"tag":"PT-101",)"
                          R"("input":2,"range":0,"range_text":"0 - 10V","unit":"V")"));
    // The error is in percent of the span: (0.001 - 0) / 10 V is 0.01 %. The spread of 0.0005
    // appears as 5e-04, which is still a JSON number.
    EXPECT_THAT(calibration, HasSubstr(R"("as_found":[{"percent":0,"nominal":0,"mean":0.001,"spread":5e-04,)"
                                       R"("samples":5,"error_percent":0.01,"u_percent":)"));
    EXPECT_THAT(calibration, HasSubstr(R"("percent":100,"nominal":10,"mean":10.02,)"));
    EXPECT_THAT(calibration, HasSubstr(R"("record":{"module":)"));
    // The journal holds one record per line, so a line break inside a record would split it in
    // two.
    EXPECT_EQ(calibration.find('\n'), std::string::npos);

    const std::string results = ResultsJournalMembers(certificate);
    EXPECT_THAT(results, HasSubstr(R"("as_left":[{"percent":0,)"));
    // The as-found reading of 10.02 V is 0.2 % of span off, beyond the tolerance of 0.1 %, and the
    // verdict is still a pass: the as-left errors reach only 0.01 %. Untested points are listed
    // and do not change it.
    EXPECT_THAT(results, HasSubstr(R"("untested":[50,100],"verdict":"pass","decision_rule":"simple",)"
                                   R"("tolerance_percent":0.1,"reference":{"name":"Fluke","serial":"99",)"
                                   R"("certificate":"K-1","issuer":"ČMI","due":"2099-01-01"})"));
    EXPECT_EQ(PdfJournalMembers("7", "a.pdf", "ab"),
              R"("kind":"pdf","number":"7","file":"a.pdf","sha256":"ab")");
}

} // namespace
