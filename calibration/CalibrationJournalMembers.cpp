/*
 * Builds the JSON text of the journal's lines by joining strings. Small helpers make members,
 * objects and arrays; PointJson has the certificate judge a reading, and Identity supplies the
 * block about the module that the calibration and results lines share. Each public function
 * collects its members in a vector, in the order they appear in the line, and passes them to
 * Joined, which returns them without the outer braces.
 */
#include "calibration/CalibrationJournalMembers.h"

#include "link/ModuleCatalogue.h"
#include "platform/JsonText.h"
#include "records/IsoTime.h"

#include <cmath>

namespace {

// `json` goes in as it is, so it must already be valid JSON: plain text has to pass through
// JsonString first, and numbers through Number or std::to_string.
std::string Member(const char *name, const std::string &json)
{
    return JsonString(name) + ":" + json;
}

// JSON has no literal for infinity or NaN, so such a value becomes null and the line stays
// parseable.
std::string Number(double value)
{
    return std::isfinite(value) ? NumberText(value) : "null";
}

// The length test places the commas: while the text is only "{" no comma is added, so two members
// give {"a":1,"b":2} and an empty list gives {}. Array works the same way.
std::string Object(const std::vector<std::string> &members)
{
    std::string text = "{";
    for (const std::string &member : members)
        text += (text.size() > 1 ? "," : "") + member;
    return text + "}";
}

std::string Array(const std::vector<std::string> &items)
{
    std::string text = "[";
    for (const std::string &item : items)
        text += (text.size() > 1 ? "," : "") + item;
    return text + "]";
}

// Error, uncertainty and verdict are worked out by Evaluate at the time of writing, with the
// certificate's present settings. The nominal value is stored both in the input's unit and as a
// percentage of the range's span.
std::string PointJson(const TCalibrationCertificate &certificate, const TPointReading &point)
{
    const TPointResult result = certificate.Evaluate(point);
    return Object({Member("percent", Number(PercentOfSpan(point.Nominal, certificate.Report.RangeCode))),
                   Member("nominal", Number(point.Nominal)), Member("mean", Number(point.Reading)),
                   Member("spread", Number(point.Spread)), Member("samples", std::to_string(point.Samples)),
                   Member("error_percent", Number(result.ErrorPercent)),
                   Member("u_percent", Number(result.Budget.ExpandedPercent)),
                   Member("verdict", JsonString(VerdictKey(result.Verdict)))});
}

// Points without a reading are left out rather than written as null, so the array can be shorter
// than the list of test points and a reader must go by "percent", not by position. The check
// reading, when there is one, comes last.
std::string PointsJson(const TCalibrationCertificate &certificate,
                       const std::vector<std::optional<TPointReading>> &points,
                       const std::optional<TPointReading> &check = std::nullopt)
{
    std::vector<std::string> items;
    for (const auto &point : points)
        if (point)
            items.push_back(PointJson(certificate, *point));
    if (check)
        items.push_back(PointJson(certificate, *check));
    return Array(items);
}

std::string UntestedJson(const TCalibrationCertificate &certificate)
{
    std::vector<std::string> items;
    for (const double percent : certificate.Points.Untested())
        items.push_back(Number(percent));
    return Array(items);
}

// A code beyond the table of names gives an empty text instead of reading past its end; the
// numeric code is still written beside it as "range".
std::string RangeText(std::uint8_t rangeCode)
{
    return rangeCode < RangeCode::Count ? RangeCode::Names[rangeCode] : "";
}

// What the first line and the results line both say of the module, so that either stands alone.
std::vector<std::string> Identity(const TCalibrationCertificate &certificate, const std::string &number)
{
    const TCalibrationReport &report = certificate.Report;
    return {Member("number", JsonString(number)),
            Member("time", JsonString(IsoLocalTime(report.CompletedAt))),
            Member("module", Object({Member("type", JsonString(report.TypeName)),
                                     Member("version", JsonString(report.Version)),
                                     Member("address", std::to_string(report.ModuleAddress))})),
            Member("tag", JsonString(certificate.Details.ModuleTag)),
            Member("input", std::to_string(report.Input)),
            Member("range", std::to_string(report.RangeCode)),
            Member("range_text", JsonString(RangeText(report.RangeCode))),
            Member("unit", JsonString(UnitOf(report.RangeCode)))};
}

// Builds the whole object and cuts off its first and last character: {"a":1} has 7 characters, and
// the 5 from position 1 are "a":1. Object always returns both braces, so an empty list gives an
// empty text.
std::string Joined(const std::vector<std::string> &members)
{
    const std::string object = Object(members);
    return object.substr(1, object.size() - 2);
}

} // namespace

std::string CalibrationJournalMembers(const TCalibrationCertificate &certificate, const std::string &number,
                                      const std::string &replaces)
{
    std::vector<std::string> members{Member("kind", JsonString("calibration"))};
    // The number comes from the parameter, since the certificate may not carry it yet, or may
    // still hold the old one when it is issued again. The vector Identity returns lives until the
    // loop ends, so its strings can be moved out.
    for (std::string &member : Identity(certificate, number))
        members.push_back(std::move(member));
    if (!replaces.empty())
        members.push_back(Member("replaces", JsonString(replaces)));
    members.push_back(Member("as_found", PointsJson(certificate, certificate.Points.AsFound)));
    members.push_back(Member("record", CalibrationRecordJson(certificate.Report)));
    return Joined(members);
}

std::string ResultsJournalMembers(const TCalibrationCertificate &certificate)
{
    const TReferenceInstrument &reference = certificate.Details.Reference;
    std::vector<std::string> members{Member("kind", JsonString("results"))};
    // Here the certificate's own number is used, so it must be set before this line is built.
    for (std::string &member : Identity(certificate, certificate.Number))
        members.push_back(std::move(member));
    members.push_back(Member("as_found", PointsJson(certificate, certificate.Points.AsFound)));
    // The check at the applied value joins the as-left points as the last item.
    members.push_back(
        Member("as_left", PointsJson(certificate, certificate.Points.AsLeft, certificate.AsLeftSpan)));
    members.push_back(Member("untested", UntestedJson(certificate)));
    members.push_back(Member("verdict", JsonString(VerdictKey(certificate.Verdict()))));
    members.push_back(Member("decision_rule", JsonString(DecisionRuleKey(certificate.Settings.Rule))));
    members.push_back(Member("tolerance_percent", Number(certificate.Settings.TolerancePercent)));
    members.push_back(Member("reference", Object({Member("name", JsonString(reference.Name)),
                                                  Member("serial", JsonString(reference.SerialNumber)),
                                                  Member("certificate", JsonString(reference.Certificate)),
                                                  Member("issuer", JsonString(reference.Issuer)),
                                                  Member("due", JsonString(reference.DueDate))})));
    members.push_back(Member("technician", JsonString(certificate.Details.Technician)));
    members.push_back(
        Member("authorised", Object({Member("name", JsonString(certificate.Settings.AuthorisedName)),
                                     Member("role", JsonString(certificate.Settings.AuthorisedRole))})));
    // The member is left out altogether for a first issue, so its presence marks a certificate
    // issued again.
    if (!certificate.Replaces.empty())
        members.push_back(Member("replaces", JsonString(certificate.Replaces)));
    return Joined(members);
}

std::string PdfJournalMembers(const std::string &number, const std::string &file, const std::string &sha256)
{
    return Joined({Member("kind", JsonString("pdf")), Member("number", JsonString(number)),
                   Member("file", JsonString(file)), Member("sha256", JsonString(sha256))});
}
