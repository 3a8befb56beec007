#include "calibration/CalibrationCertificate.h"

#include "abi/TranslationMark.h"
#include "records/IsoTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr const char *Method =
    "dvoubodová kalibrace nula/rozpětí; konstanty Offset, Gain, Dělitel a desetinná "
    "místa uloženy do kalibračního záznamu vstupu v paměti modulu";
constexpr const char *NotEntered = "nezadáno";
constexpr const char *NotMeasured = "neměřeno";

std::string Formatted(const char *format, double value, char decimalSeparator)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    std::string number = text;
    if (const auto point = number.find('.'); point != std::string::npos)
        number[point] = decimalSeparator;
    return number;
}

// Three places for a percentage: the tolerance is a tenth of a percent.
std::string Percent(double value, char decimalSeparator)
{
    return Formatted("%+.3f", value, decimalSeparator);
}

// Readings to the module's resolution: six significant places are more than it has.
std::string Reading(double value, char decimalSeparator)
{
    return Formatted("%.6g", value, decimalSeparator);
}

std::string OrNotEntered(const std::string &text)
{
    return text.empty() ? NotEntered : text;
}

// An auditor must see that the reference had expired when it was used.
std::string DueDateText(const TCalibrationCertificate &certificate)
{
    const TReferenceInstrument &reference = certificate.Details.Reference;
    if (ReferenceOverdue(reference, IsoLocalDate(certificate.Report.CompletedAt)))
        return reference.DueDate + " (v den kalibrace prošlá)";
    return OrNotEntered(reference.DueDate);
}

std::vector<std::string> PointRow(const char *point, const std::optional<TPointReading> &reading,
                                  double nominal, const TCalibrationCertificate &certificate,
                                  char decimalSeparator)
{
    const std::uint8_t range = certificate.Report.RangeCode;
    const std::string unit = " " + UnitOf(range);
    if (!reading)
        return {point, Reading(nominal, decimalSeparator) + unit, NotMeasured, "", ""};
    const bool within = WithinTolerance(*reading, range, certificate.TolerancePercent);
    std::string value = Reading(reading->Reading, decimalSeparator) + unit;
    if (reading->Samples > 1)
        value += " (průměr " + std::to_string(reading->Samples) + ")";
    return {point, Reading(reading->Nominal, decimalSeparator) + unit, value,
            Percent(ErrorOfSpan(*reading, range), decimalSeparator),
            within ? "v toleranci" : "mimo toleranci"};
}

TCertificateTable PointTable()
{
    return {{{"Bod", "Point", ""},
             {"Jmenovitě", "Nominal", ""},
             {"Naměřeno", "Reading", ""},
             {"Chyba [% rozpětí]", "Error [% of span]", ""},
             {"Hodnocení", "Assessment", ""}},
            {}};
}

} // namespace

bool IsIsoDate(const std::string &text)
{
    int year = 0, month = 0, day = 0;
    char end = 0;
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &end) != 3 ||
        text[4] != '-' || text[7] != '-')
        return false;
    std::tm date{};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    date.tm_hour = 12;
    std::tm normalised = date;
    if (::timegm(&normalised) == -1)
        return false;
    // 2027-02-30 becomes 2027-03-02: not a date.
    return normalised.tm_mday == day && normalised.tm_mon == month - 1 && normalised.tm_year == year - 1900;
}

bool ReferenceOverdue(const TReferenceInstrument &reference, const std::string &today)
{
    // ISO dates compare as text.
    return IsIsoDate(reference.DueDate) && reference.DueDate < today;
}

std::string IsoLocalDate(std::chrono::system_clock::time_point moment)
{
    return IsoLocalTime(moment).substr(0, 10);
}

double ErrorOfSpan(const TPointReading &point, std::uint8_t rangeCode)
{
    return (point.Reading - point.Nominal) / FullScaleOf(rangeCode) * 100.0;
}

bool WithinTolerance(const TPointReading &point, std::uint8_t rangeCode, double tolerancePercent)
{
    // A reading exactly at the limit passes although its decimal text may differ by a last bit.
    constexpr double Slack = 1e-9;
    return std::fabs(ErrorOfSpan(point, rangeCode)) <= tolerancePercent + Slack;
}

bool TCalibrationCertificate::Passed() const
{
    return AsLeftSpan && WithinTolerance(*AsLeftSpan, Report.RangeCode, TolerancePercent);
}

std::string SoftwareIdentity()
{
    return std::string("Ostracfg ") + KV_PROGRAM_VERSION;
}

std::string CertificatePageLine(const std::string &number, int page, int pages)
{
    return "Protokol č. " + number + ", strana " + std::to_string(page) + " z " + std::to_string(pages);
}

std::string VerdictText(const TCalibrationCertificate &certificate)
{
    if (!certificate.AsLeftSpan)
        return KV_TRANSLATE_NOOP("CalibrationCertificate", "NEOVĚŘENO (kontrolní měření nebylo provedeno)");
    return certificate.Passed() ? KV_TRANSLATE_NOOP("CalibrationCertificate", "VYHOVUJE")
                                : KV_TRANSLATE_NOOP("CalibrationCertificate", "NEVYHOVUJE");
}

std::vector<TCertificateSection> CertificateSections(const TCalibrationCertificate &certificate,
                                                     char decimalSeparator)
{
    const TCalibrationReport &report = certificate.Report;
    const TCertificateDetails &details = certificate.Details;
    std::vector<TCertificateSection> sections;

    std::vector<TReportRow> module = ModuleRows(report);
    module.insert(module.begin() + 3,
                  {"Označení modulu", "Tag / serial number", OrNotEntered(details.ModuleTag)});
    sections.push_back({"Kalibrovaný modul", "Calibrated module", std::move(module), std::nullopt});

    std::vector<TReportRow> conditions = {
        {"Metoda", "Method", Method},
        {"Etalon", "Reference instrument", OrNotEntered(details.Reference.Name)},
        {"Výrobní číslo etalonu", "Reference serial number", OrNotEntered(details.Reference.SerialNumber)},
        {"Platnost kalibrace etalonu do", "Reference calibration due", DueDateText(certificate)},
        {"Nejistota etalonu", "Reference uncertainty", OrNotEntered(details.Reference.Uncertainty)},
    };
    if (!details.AmbientTemperature.empty())
        conditions.push_back({"Teplota okolí", "Ambient temperature", details.AmbientTemperature + " °C"});
    sections.push_back({"Metoda a etalon", "Method and reference", std::move(conditions), std::nullopt});

    const double applied = report.Work.AppliedValue;
    TCertificateTable found = PointTable();
    found.Rows.push_back(PointRow("nula", certificate.AsFoundZero, 0.0, certificate, decimalSeparator));
    found.Rows.push_back(
        PointRow("rozpětí", certificate.AsFoundSpan, applied, certificate, decimalSeparator));
    sections.push_back({"Stav před kalibrací", "As found", {}, std::move(found)});

    TCertificateTable left = PointTable();
    left.Rows.push_back(PointRow("rozpětí", certificate.AsLeftSpan, applied, certificate, decimalSeparator));
    const std::string tolerance =
        "± " + NumberText(certificate.TolerancePercent, decimalSeparator) + " % rozpětí (" +
        NumberText(FullScaleOf(report.RangeCode), decimalSeparator) + " " + UnitOf(report.RangeCode) + ")";
    sections.push_back(
        {"Stav po kalibraci",
         "As left",
         {{"Tolerance", "Tolerance", tolerance}, {"Výsledek ověření", "Verdict", VerdictText(certificate)}},
         std::move(left)});

    TCertificateTable bytes{{{"Blok", "Block", ""}, {"Adresa", "Address", ""}, {"Bajt", "Byte", ""}}, {}};
    for (const TReportByte &byte : ReportBytes(report)) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", byte.Value);
        bytes.Rows.push_back({std::to_string(byte.Block), std::to_string(byte.Address), hex});
    }
    sections.push_back({"Kalibrační konstanty", "Calibration constants",
                        ConstantRows(report, decimalSeparator), std::move(bytes)});

    sections.push_back(
        {"Provedení",
         "Performed",
         {{"Program", "Software", certificate.Software},
          {"Kalibraci provedl", "Calibrated by", OrNotEntered(details.Technician)},
          {"Datum a čas kalibrace", "Date and time of calibration", IsoLocalTime(report.CompletedAt)},
          {"Datum vydání", "Date of issue", IsoLocalTime(certificate.IssuedAt)},
          {"Podpis", "Signature", "...................................."}},
         std::nullopt});
    return sections;
}
