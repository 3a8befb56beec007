/*
 * Builds the text of a bilingual calibration certificate from the measured points, the settings
 * and the details entered. CertificateSections drives it: it lays out sections of rows and tables,
 * and the helpers in the unnamed namespace format the cells. Every error, uncertainty and verdict
 * of a measured point comes from Evaluate, called afresh wherever it is needed, so the tables, the
 * budget and the overall verdict agree as long as the certificate does not change in between.
 * Nothing is cached or stored here. Reference validity is judged by the day the calibration was
 * completed.
 */
#include "calibration/CalibrationCertificate.h"

#include "abi/TranslationMark.h"
#include "records/IsoTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Each text here has a Czech and an English form that Both prints one above the other, so a change
// to one needs the same change in the other, the version number included.
constexpr const char *MethodName = "Kalibrace analogového vstupu nula/rozpětí s kontrolními body, verze 2";
constexpr const char *EnglishMethodName =
    "Zero/span calibration of an analog input with test points, version 2";
// This describes the procedure as a fixed text, whatever was measured. It has to be kept in step
// with what the calibration really does.
constexpr const char *Method =
    "dvoubodové nastavení nula/rozpětí; konstanty Offset, Gain, Dělitel a desetinná "
    "místa uloženy do kalibračního záznamu vstupu v paměti modulu a ověřeny zpětným "
    "čtením; stav před a po nastavení měřen ve stejných bodech rozsahu";
constexpr const char *EnglishMethod =
    "two-point zero/span adjustment; Offset, Gain, Divisor and decimal places "
    "stored in the input's calibration record in the module's memory and "
    "verified by reading back; as found and as left measured at the same "
    "points of the range";
constexpr const char *Statement = "Výsledky se vztahují pouze ke kalibrovanému předmětu.";
constexpr const char *EnglishStatement = "The results relate only to the item calibrated.";
// The factor k = 2 is written out here, in the table headings and in the budget rows. None of them
// follows a computed value, so another coverage factor for U means changing them all.
constexpr const char *UncertaintyStatement =
    "Rozšířená nejistota U je součin standardní nejistoty a koeficientu rozšíření k = 2, což pro normální "
    "rozdělení odpovídá pravděpodobnosti pokrytí přibližně 95 % (GUM).";
constexpr const char *EnglishUncertaintyStatement =
    "The expanded uncertainty U is the standard uncertainty multiplied by the coverage factor k = 2, which "
    "for "
    "a normal distribution corresponds to a coverage probability of approximately 95 % (GUM).";

// The line break is part of the cell's text: Czech above, English below.
std::string Both(const std::string &czech, const std::string &english)
{
    return czech + "\n" + english;
}

// These two are built at program start by Both, in the order they stand in, and are then shared by
// all the cells that have no value.
const std::string NotEntered = Both("nezadáno", "not entered");
const std::string NotMeasured = Both("neměřeno", "not measured");

// The format has to take exactly one double. Only the first '.' is replaced, so a text without
// one, such as "5" from %.6g, comes back unchanged.
std::string Formatted(const char *format, double value, char decimalSeparator)
{
    // snprintf keeps to the size of the buffer: at most 47 characters and the terminator.
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    std::string number = text;
    if (const auto point = number.find('.'); point != std::string::npos)
        number[point] = decimalSeparator;
    return number;
}

// Three places for a percentage: the tolerance is a tenth of a percent.
std::string Percent(double value, char decimalSeparator)
{
    // The plus sign is printed too, so that an error of 0.05 reads "+0.050" and its direction is
    // never in doubt.
    return Formatted("%+.3f", value, decimalSeparator);
}

// For an uncertainty, which has a size but no direction: the places of Percent without the plus
// sign.
std::string Unsigned(double value, char decimalSeparator)
{
    return Formatted("%.3f", value, decimalSeparator);
}

// Readings to the module's resolution: six significant places are more than it has.
std::string Reading(double value, char decimalSeparator)
{
    return Formatted("%.6g", value, decimalSeparator);
}

// Two significant digits, for spreads and uncertainties: 0.001234 becomes "0.0012". Very small
// values go to an exponent, as %g does below 0.0001.
std::string Small(double value, char decimalSeparator)
{
    return Formatted("%.2g", value, decimalSeparator);
}

// A number as a reader writes it: no exponent, no trailing zeros.
std::string Plain(double value, char decimalSeparator)
{
    // Nine places are always printed, so the text has a separator to stop the loop below: 100
    // becomes "100.000000000", loses its nine zeros, then the separator, and keeps the zeros of
    // its own.
    std::string text = Formatted("%.9f", value, decimalSeparator);
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == decimalSeparator)
        text.pop_back();
    // A negative value that rounds to zero, such as -1e-12, comes out as "-0" once it is stripped.
    return text == "-0" ? "0" : text;
}

std::string OrNotEntered(const std::string &text)
{
    return text.empty() ? NotEntered : text;
}

// "2027-01-03 17:01:02 +01:00": no fraction of a second, so no second decimal separator.
std::string CertificateTime(const std::string &iso)
{
    // "2027-01-03T17:01:02.123+01:00", as IsoLocalTime and the journal write it.
    if (iso.size() != 29 || iso[10] != 'T')
        return iso;
    // Characters 11 to 18 are the time, 19 to 22 the fraction that is dropped, and the zone offset
    // starts at 23. A text of another shape has already been returned as it was.
    return iso.substr(0, 10) + " " + iso.substr(11, 8) + " " + iso.substr(23);
}

std::string CertificateTime(std::chrono::system_clock::time_point moment)
{
    return CertificateTime(IsoLocalTime(moment));
}

// The unit comes with its leading space, so callers append it straight to the number.
std::string UnitText(const TCalibrationCertificate &certificate)
{
    return " " + UnitOf(certificate.Report.RangeCode);
}

// An auditor must see that the reference had expired when it was used.
std::string DueDateText(const TCalibrationCertificate &certificate)
{
    const TReferenceInstrument &reference = certificate.Details.Reference;
    // The day that counts is that of the calibration, not of issue or printing, so a certificate
    // printed again later shows the same text. A due date that is not an ISO date is never overdue
    // and is printed as it was entered.
    if (ReferenceOverdue(reference, IsoLocalDate(certificate.Report.CompletedAt)))
        return reference.DueDate + "\n" +
               Both("(v den kalibrace prošlá)", "(expired on the day of calibration)");
    return OrNotEntered(reference.DueDate);
}

// With a comma as separator, 0.02 % of reading, 0.002 V and k = 2 give "0,02 % + 0,002 V (k = 2)".
// The absolute part is shown in the unit of the calibrated range.
std::string ReferenceUncertaintyText(const TCalibrationCertificate &certificate, char separator)
{
    const auto &uncertainty = certificate.Details.Reference.Uncertainty;
    if (!uncertainty)
        return NotEntered;
    return Plain(uncertainty->PercentOfReading, separator) + " % + " +
           Plain(uncertainty->Absolute, separator) + UnitText(certificate) +
           " (k = " + Plain(uncertainty->CoverageFactor, separator) + ")";
}

// Only a missing value counts as not entered; a temperature of 0 is printed as "0 °C". The unit
// has to bring its own leading space.
std::string OptionalNumber(const std::optional<double> &value, const char *unit, char separator)
{
    return value ? Plain(*value, separator) + unit : NotEntered;
}

// A semicolon parts the points because the decimal separator may be a comma: "12,5 %; 50 %". An
// empty list gives an empty text, which the caller replaces.
std::string PercentList(const std::vector<double> &points, char separator)
{
    std::string text;
    for (const double point : points)
        text += (text.empty() ? "" : "; ") + Plain(point, separator) + " %";
    return text;
}

// Any rule other than Guarded is described as simple acceptance, so a third rule would need a text
// of its own here.
std::string RuleText(TDecisionRule rule)
{
    return rule == TDecisionRule::Guarded
               ? Both("přijetí s ochranným pásmem w = U (ILAC-G8): vyhovuje, leží-li chyba ± U celá v "
                      "toleranci; "
                      "nevyhovuje, leží-li celá mimo; jinak podmíněně",
                      "guarded acceptance, guard band w = U (ILAC-G8): pass when the error ± U lies wholly "
                      "within the tolerance, fail when wholly outside, conditional otherwise")
               : Both("jednoduché přijetí, ochranné pásmo w = 0 (ILAC-G8): vyhovuje, leží-li chyba v "
                      "toleranci",
                      "simple acceptance, guard band w = 0 (ILAC-G8): pass when the error lies within the "
                      "tolerance");
}

// Gives the eight cells of one row, in the order of the columns in PointTable; both have to change
// together.
std::vector<std::string> PointRow(const std::string &point, double nominal,
                                  const std::optional<TPointReading> &reading,
                                  const TCalibrationCertificate &certificate, char separator)
{
    const std::string unit = UnitText(certificate);
    // A point without a reading still gets its row, with the nominal value and five blank cells,
    // so that the gap shows on the certificate. Evaluate needs a reading and is not called.
    if (!reading)
        return {point, Reading(nominal, separator) + unit, NotMeasured, "", "", "", "", ""};
    // From here on the nominal is the one stored with the reading, not the parameter, because the
    // error is worked out from the reading.
    const TPointResult result = certificate.Evaluate(*reading);
    return {point,
            Reading(reading->Nominal, separator) + unit,
            Reading(reading->Reading, separator) + unit,
            std::to_string(reading->Samples),
            reading->Samples > 1 ? Small(reading->Spread, separator) + unit : "",
            Percent(result.ErrorPercent, separator),
            Unsigned(result.Budget.ExpandedPercent, separator),
            Both(VerdictText(result.Verdict), EnglishVerdictText(result.Verdict))};
}

// Headings only. The rows are added by PointsTable, and the as-left table gets one more for the
// adjustment.
TCertificateTable PointTable()
{
    return {{{"Bod", "Point", ""},
             {"Jmenovitě", "Nominal", ""},
             {"Naměřeno (průměr)", "Reading (mean)", ""},
             {"n", "n", ""},
             {"Směr. odch. s", "Std. dev. s", ""},
             {"Chyba [% rozp.]", "Error [% span]", ""},
             {"U (k = 2) [% rozp.]", "U (k = 2) [% span]", ""},
             {"Hodnocení", "Verdict", ""}},
            {}};
}

TCertificateTable PointsTable(const TCalibrationCertificate &certificate,
                              const std::vector<std::optional<TPointReading>> &readings, char separator)
{
    TCertificateTable table = PointTable();
    const TTestPointResults &points = certificate.Points;
    // The list of percents decides the rows. A list of readings that is shorter, or empty, gives
    // "not measured" for the points it does not reach, so with three percents and one reading the
    // last two rows have no values.
    for (std::size_t p = 0; p < points.Percents.size(); ++p)
        table.Rows.push_back(PointRow(Plain(points.Percents[p], separator) + " %",
                                      NominalOf(points.Percents[p], certificate.Report.RangeCode),
                                      p < readings.size() ? readings[p] : std::nullopt, certificate,
                                      separator));
    return table;
}

const char *TermName(TUncertaintyTerm::TKind kind, bool english)
{
    // There is no default label, so a compiler can warn when a new kind is added without a name.
    // Temperature leaves the switch and takes the text after it.
    switch (kind) {
    case TUncertaintyTerm::TKind::Reference:
        return english ? "reference instrument" : "etalon";
    case TUncertaintyTerm::TKind::Resolution:
        return english ? "module resolution" : "rozlišení modulu";
    case TUncertaintyTerm::TKind::Quantisation:
        return english ? "record quantisation (Gain step / Divisor)"
                       : "kvantování záznamu (krok Gain / Dělitel)";
    case TUncertaintyTerm::TKind::Repeatability:
        return english ? "repeatability (s / √n)" : "opakovatelnost (s / √n)";
    case TUncertaintyTerm::TKind::Temperature:
        break;
    }
    return english ? "ambient temperature" : "teplota okolí";
}

// "2", "√3", "√5": k of a reference, the rectangular √3, √n of a mean.
std::string Divisor(const TUncertaintyTerm &term, char separator)
{
    // The reference's divisor is its coverage factor and is printed as it is; put through the root
    // below, k = 2 would read "√4".
    if (term.Kind == TUncertaintyTerm::TKind::Reference)
        return Plain(term.Divisor, separator);
    // The stored divisor is a rounded root whose square may miss the whole number by a hair:
    // 1.7320508 squared is 2.99999997. Rounding gives back the 3 of "√3".
    return "√" + Plain(std::round(term.Divisor * term.Divisor), separator);
}

// The budget of the as-left result with the largest U: one table stands for the others.
std::optional<TCertificateSection> BudgetSection(const TCalibrationCertificate &certificate, char separator)
{
    std::optional<TPointReading> worst;
    // Starting below zero lets the first measured point win even when its U is 0. The comparison
    // is strict, so of equal uncertainties the earlier point stays.
    double largest = -1.0;
    auto consider = [&](const std::optional<TPointReading> &point) {
        if (!point)
            return;
        const double u = certificate.Evaluate(*point).Budget.Expanded;
        if (u > largest) {
            largest = u;
            worst = point;
        }
    };
    for (const auto &point : certificate.Points.AsLeft)
        consider(point);
    // The span adjustment comes last and is shown only if its U is larger than that of every test
    // point. As-found readings take no part.
    consider(certificate.AsLeftSpan);
    // Without any as-left reading there is no budget, and the caller leaves the whole section out.
    if (!worst)
        return std::nullopt;
    const TUncertaintyBudget budget = certificate.Evaluate(*worst).Budget;
    const std::string unit = UnitText(certificate);
    TCertificateTable table{{{"Složka", "Component", ""},
                             {"Rozdělení", "Distribution", ""},
                             {"Hodnota", "Value", ""},
                             {"Dělitel", "Divisor", ""},
                             {"Standardní nejistota", "Standard uncertainty", ""}},
                            {}};
    // One row for each term of the budget, with its value before and after division by the
    // divisor, both in the unit of the range.
    for (const TUncertaintyTerm &term : budget.Terms) {
        const bool normal = term.Distribution == TUncertaintyTerm::TDistribution::Normal;
        table.Rows.push_back({Both(TermName(term.Kind, false), TermName(term.Kind, true)),
                              normal ? Both("normální", "normal") : Both("rovnoměrné", "rectangular"),
                              Small(term.Value, separator) + unit, Divisor(term, separator),
                              Small(term.Standard(), separator) + unit});
    }
    // The combined and the expanded uncertainty stand above the table as rows. The expanded one is
    // given in the unit and in percent of span, and its English line repeats only the percentage.
    return TCertificateSection{
        "Rozpočet nejistoty",
        "Uncertainty budget",
        {{"Bod", "Point", Reading(worst->Nominal, separator) + unit},
         {"Kombinovaná nejistota u", "Combined uncertainty u", Small(budget.Combined, separator) + unit},
         {"Rozšířená nejistota U (k = 2)", "Expanded uncertainty U (k = 2)",
          Both(Small(budget.Expanded, separator) + unit + " = " +
                   Unsigned(budget.ExpandedPercent, separator) + " % rozpětí",
               "= " + Unsigned(budget.ExpandedPercent, separator) + " % of span")},
         {"Prohlášení", "Statement", Both(UncertaintyStatement, EnglishUncertaintyStatement)}},
        std::move(table)};
}

} // namespace

bool IsIsoDate(const std::string &text)
{
    int year = 0, month = 0, day = 0;
    char end = 0;
    // The closing %c catches anything left after the day. "2027-1-031" has ten characters, but its
    // day is read as 03 and the 1 is left over, so four values are read and the text is refused.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &end) != 3 ||
        text[4] != '-' || text[7] != '-')
        return false;
    std::tm date{};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    // At noon UTC no date falls on the second that timegm returns as -1, so -1 can only mean a
    // failure.
    date.tm_hour = 12;
    // timegm corrects its argument in place, so it works on a copy, and the fields can then be
    // compared with what was typed.
    std::tm normalised = date;
    if (::timegm(&normalised) == -1)
        return false;
    // 2027-02-30 becomes 2027-03-02: not a date.
    return normalised.tm_mday == day && normalised.tm_mon == month - 1 && normalised.tm_year == year - 1900;
}

// The due date itself is still valid; the reference is overdue from the day after. A date that
// cannot be read gives false here, so ReferenceValid tests the format separately. The text in
// today must be in the same form, as IsoLocalDate gives it.
bool ReferenceOverdue(const TReferenceInstrument &reference, const std::string &today)
{
    // ISO dates compare as text.
    return IsIsoDate(reference.DueDate) && reference.DueDate < today;
}

std::string IsoLocalDate(std::chrono::system_clock::time_point moment)
{
    return IsoLocalTime(moment).substr(0, 10);
}

// Needs a name, an uncertainty and a readable due date not passed on the day of calibration. The
// serial number, certificate number and issuer may be blank without changing the result.
bool TCalibrationCertificate::ReferenceValid() const
{
    const TReferenceInstrument &reference = Details.Reference;
    return !reference.Name.empty() && reference.Uncertainty && IsIsoDate(reference.DueDate) &&
           !ReferenceOverdue(reference, IsoLocalDate(Report.CompletedAt));
}

// The single place where a reading becomes an error, an uncertainty and a verdict. As-found and
// as-left points go through it alike, with the same settings and the same calibration record.
TPointResult TCalibrationCertificate::Evaluate(const TPointReading &point) const
{
    TUncertaintyInputs inputs;
    // The reference uncertainty and the ambient temperature are optional and are passed on as they
    // are, even when missing; whether the reference is valid is not tested here but in Verdict.
    inputs.Reference = Details.Reference.Uncertainty;
    inputs.TemperatureCoefficient = Settings.TemperatureCoefficient;
    inputs.Ambient = Details.Temperature;
    TPointResult result;
    result.ErrorPercent = ErrorOfSpan(point, Report.RangeCode);
    result.Budget = UncertaintyOf(point, Report.RangeCode, Report.Work.Record, inputs);
    // The verdict comes last because it needs both results above. Error, uncertainty and tolerance
    // are all in percent of span here, so they can be compared directly.
    result.Verdict = PointVerdict(result.ErrorPercent, result.Budget.ExpandedPercent,
                                  Settings.TolerancePercent, Settings.Rule);
    return result;
}

// Judges the state after the adjustment alone: a failing as-found point does not count. Points
// without a reading are passed over, and with none measured the list handed to OverallVerdict is
// empty.
TVerdict TCalibrationCertificate::Verdict() const
{
    std::vector<TVerdict> verdicts;
    for (const auto &point : Points.AsLeft)
        if (point)
            verdicts.push_back(Evaluate(*point).Verdict);
    if (AsLeftSpan)
        verdicts.push_back(Evaluate(*AsLeftSpan).Verdict);
    return OverallVerdict(verdicts, ReferenceValid());
}

std::string SoftwareIdentity()
{
    return std::string("Ostracfg ") + KV_PROGRAM_VERSION;
}

// For page 2 of 5 the Czech half ends in "strana 2 z 5" and the English half in "page 2 of 5".
// Both are on one line, unlike the cells made by Both.
std::string CertificatePageLine(const std::string &number, int page, int pages)
{
    const std::string of = std::to_string(page) + " z " + std::to_string(pages);
    return "Protokol č. " + number + ", strana " + of + " / Certificate No. " + number + ", page " +
           std::to_string(page) + " of " + std::to_string(pages);
}

std::string CertificateTitle(const std::string &number)
{
    return std::string(ReportTitle) + " č. " + number;
}

// Gives the Czech word for a verdict. EnglishVerdictText has the same cases and is printed below
// it, so a new verdict has to be added to both.
std::string VerdictText(TVerdict verdict)
{
    switch (verdict) {
    case TVerdict::Pass:
        return KV_TRANSLATE_NOOP("CalibrationCertificate", "VYHOVUJE");
    case TVerdict::Fail:
        return KV_TRANSLATE_NOOP("CalibrationCertificate", "NEVYHOVUJE");
    case TVerdict::Conditional:
        return KV_TRANSLATE_NOOP("CalibrationCertificate", "PODMÍNĚNĚ");
    case TVerdict::NotVerified:
        break;
    }
    // Reached by NotVerified and by any value outside the enumeration, so an unknown verdict never
    // reads as a pass.
    return KV_TRANSLATE_NOOP("CalibrationCertificate", "NEOVĚŘENO");
}

// Works the verdict out from all as-left points on each call, so it follows any change made to the
// certificate.
std::string VerdictText(const TCalibrationCertificate &certificate)
{
    return VerdictText(certificate.Verdict());
}

std::string EnglishVerdictText(TVerdict verdict)
{
    switch (verdict) {
    case TVerdict::Pass:
        return "PASS";
    case TVerdict::Fail:
        return "FAIL";
    case TVerdict::Conditional:
        return "CONDITIONAL";
    case TVerdict::NotVerified:
        break;
    }
    return "NOT VERIFIED";
}

// The order of the calls to push_back is the order of the sections. Eight are always there; the
// previous as-left state and the uncertainty budget are added only when there is something to
// show.
std::vector<TCertificateSection> CertificateSections(const TCalibrationCertificate &certificate,
                                                     char separator)
{
    const TCalibrationReport &report = certificate.Report;
    const TCertificateDetails &details = certificate.Details;
    const TCertificateSettings &settings = certificate.Settings;
    std::vector<TCertificateSection> sections;

    std::vector<TReportRow> issued = {
        {"Laboratoř", "Issuing laboratory", OrNotEntered(settings.Laboratory)},
        {"Adresa laboratoře", "Laboratory address", OrNotEntered(settings.LaboratoryAddress)},
        {"Místo kalibrace", "Place of calibration", OrNotEntered(settings.Place)},
        {"Zákazník", "Customer", OrNotEntered(details.Customer)},
    };
    // This row appears only on a replacement. The fields above always keep their rows and say "not
    // entered" when blank.
    if (!certificate.Replaces.empty())
        issued.push_back({"Nahrazuje protokol č.", "Replaces certificate No.", certificate.Replaces});
    sections.push_back({"Vydal", "Issued by", std::move(issued), std::nullopt});

    std::vector<TReportRow> module = ModuleRows(report);
    // The tag goes in as the fourth row, so ModuleRows must return at least three rows; with
    // fewer, begin() + 3 would lie beyond the end.
    module.insert(module.begin() + 3,
                  {"Označení modulu", "Tag / serial number", OrNotEntered(details.ModuleTag)});
    sections.push_back({"Kalibrovaný modul", "Calibrated module", std::move(module), std::nullopt});

    const TReferenceInstrument &reference = details.Reference;
    // An empty field for deviations means there were none and is printed so, whereas the other
    // empty fields read "not entered".
    sections.push_back(
        {"Metoda, etalon a podmínky",
         "Method, reference and conditions",
         {
             {"Metoda", "Method", Both(MethodName, EnglishMethodName)},
             {"Postup", "Procedure", Both(Method, EnglishMethod)},
             {"Odchylky od metody", "Deviations from the method",
              details.Deviations.empty() ? Both("žádné", "none") : details.Deviations},
             {"Etalon", "Reference instrument", OrNotEntered(reference.Name)},
             {"Výrobní číslo etalonu", "Reference serial number", OrNotEntered(reference.SerialNumber)},
             {"Kalibrační list etalonu", "Reference certificate No.", OrNotEntered(reference.Certificate)},
             {"Vydal kalibrační list", "Reference certificate issued by", OrNotEntered(reference.Issuer)},
             {"Platnost kalibrace etalonu do", "Reference calibration due", DueDateText(certificate)},
             {"Nejistota etalonu", "Reference uncertainty", ReferenceUncertaintyText(certificate, separator)},
             {"Teplota okolí", "Ambient temperature", OptionalNumber(details.Temperature, " °C", separator)},
             {"Relativní vlhkost", "Relative humidity", OptionalNumber(details.Humidity, " %", separator)},
         },
         std::nullopt});

    // The limit ends in a space and the scale begins with one, so the word for span fits between
    // them. A tolerance of 0.1 on a full scale of 10 V gives "± 0.1 % of span (10 V)".
    const std::string limit = "± " + Plain(settings.TolerancePercent, separator) + " % ";
    const std::string scale =
        " (" + Plain(FullScaleOf(report.RangeCode), separator) + UnitText(certificate) + ")";
    const std::string tolerance = Both(limit + "rozpětí" + scale, limit + "of span" + scale);
    sections.push_back(
        {"Rozhodovací pravidlo",
         "Decision rule",
         {{"Tolerance", "Tolerance", tolerance}, {"Pravidlo", "Rule", RuleText(settings.Rule)}},
         std::nullopt});

    sections.push_back({"Stav před kalibrací",
                        "As found",
                        {},
                        PointsTable(certificate, certificate.Points.AsFound, separator)});

    TCertificateTable left = PointsTable(certificate, certificate.Points.AsLeft, separator);
    // The reading taken at the span adjustment is not one of the test points, so it gets a row of
    // its own, named instead of given in percent.
    if (certificate.AsLeftSpan)
        left.Rows.push_back(PointRow(Both("nastavení", "adjustment"), certificate.AsLeftSpan->Nominal,
                                     certificate.AsLeftSpan, certificate, separator));
    const std::vector<double> untested = certificate.Points.Untested();
    const TVerdict verdict = certificate.Verdict();
    std::string verdictText = Both(VerdictText(verdict), EnglishVerdictText(verdict));
    // The reason is added only when the reference is at fault. A verdict can also be missing for
    // other causes, and then the text stands alone.
    if (verdict == TVerdict::NotVerified && !certificate.ReferenceValid())
        verdictText +=
            "\n" + Both("(bez platného etalonu s nejistotou)", "(no valid reference with its uncertainty)");
    sections.push_back({"Stav po kalibraci",
                        "As left",
                        {{"Neměřené body", "Points not tested",
                          untested.empty() ? Both("žádné", "none") : PercentList(untested, separator)},
                         {"Výsledek ověření", "Verdict", verdictText}},
                        std::move(left)});

    if (certificate.Previous) {
        TCertificateTable previous{{{"Bod", "Point", ""},
                                    {"Chyba [% rozp.]", "Error [% span]", ""},
                                    {"U (k = 2) [% rozp.]", "U (k = 2) [% span]", ""}},
                                   {}};
        // The earlier results are printed as they were stored, without Evaluate, so today's
        // tolerance and reference do not alter them.
        for (const TPreviousPoint &point : certificate.Previous->AsLeft)
            previous.Rows.push_back({Plain(point.Percent, separator) + " %",
                                     Percent(point.ErrorPercent, separator),
                                     Unsigned(point.UPercent, separator)});
        sections.push_back({"Předchozí stav po kalibraci",
                            "Previous as left",
                            {{"Protokol č.", "Certificate No.", certificate.Previous->Number},
                             {"Datum a čas", "Date and time", CertificateTime(certificate.Previous->Time)}},
                            std::move(previous)});
    }

    if (auto budget = BudgetSection(certificate, separator))
        sections.push_back(std::move(*budget));

    TCertificateTable bytes{{{"Blok", "Block", ""}, {"Adresa", "Address", ""}, {"Bajt", "Byte", ""}}, {}};
    for (const TReportByte &byte : ReportBytes(report)) {
        // Two digits and the terminator; a byte of 10 is written "0A".
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", byte.Value);
        bytes.Rows.push_back({std::to_string(byte.Block), std::to_string(byte.Address), hex});
    }
    sections.push_back(
        {"Kalibrační konstanty", "Calibration constants", ConstantRows(report, separator), std::move(bytes)});

    // The software is the one stored in the certificate, not that of the running program. The
    // calibration and the issue have separate times, since a certificate may be issued later.
    sections.push_back(
        {"Provedení",
         "Performed",
         {{"Program", "Software", certificate.Software},
          {"Kalibraci provedl", "Calibrated by", OrNotEntered(details.Technician)},
          {"Schválil", "Authorised by", OrNotEntered(settings.AuthorisedName)},
          {"Funkce", "Role", OrNotEntered(settings.AuthorisedRole)},
          {"Datum a čas kalibrace", "Date and time of calibration", CertificateTime(report.CompletedAt)},
          {"Datum vydání", "Date of issue", CertificateTime(certificate.IssuedAt)},
          {"Prohlášení", "Statement", Both(Statement, EnglishStatement)},
          {"Podpis", "Signature", "...................................."}},
         std::nullopt});
    return sections;
}
