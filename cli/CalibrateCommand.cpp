/*
 * Runs the calibrate command: it checks the options, connects to the module, has the procedure
 * take the zero and span readings, then journals the result and can issue a certificate.
 * RunCalibrate refuses what it can before it connects, and Calibrate works in a fixed order, since
 * the as-found points must precede the write of the record and the as-left points must follow it.
 * One TCalibrationCertificate is filled along the way and feeds the journal, the verdicts and the
 * PDF. Once the record is written, a later failure changes the exit code but does not undo the
 * write.
 */
#include "Commands.h"
#include "Connection.h"
#include "ExitCode.h"

#include "calibration/CalibrationJournalLines.h"
#include "calibration/CalibrationProcedure.h"
#include "calibration/CalibrationStorage.h"
#include "calibration/CertificateFields.h"
#include "calibration/CheckMeasurement.h"
#include "calibration/TestPointRun.h"
#include "core/CertificateSettings.h"
#include "core/Settings.h"
#include "link/LinkErrorString.h"
#include "link/ModuleCatalogue.h"
#include "platform/IniFile.h"
#include "platform/Translate.h"
#include "printout/CertificatePdf.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <unistd.h>

namespace {

using TOutcome = TCalibrationProcedure::TOutcome;
using TPhase = TTestPointRun::TPhase;

constexpr const char *FieldsSection = "certificate";

bool CertificateFieldGiven(const TArguments &arguments)
{
    if (arguments.Has("certificate-fields"))
        return true;
    // Fields that have a settings key are left out of this test, so they may be given without
    // --certificate; RunCalibrate refuses the others in that case.
    for (const TCertificateField &field : CertificateFields())
        if (field.SettingsKey == nullptr && arguments.Has(field.Key))
            return true;
    return false;
}

// Each field from its option, else from --certificate-fields, else, when it is fixed for the
// station, from the certificate's section of the settings file.
std::optional<TCertificateInput> CertificateInputOf(const TArguments &arguments, bool certificate,
                                                    std::string &error)
{
    std::optional<IniFile> file;
    if (const auto path = arguments.Value("certificate-fields")) {
        file.emplace(*path);
        std::error_code missing;
        // is_regular_file turns away a directory, and passing an error code keeps a failed query
        // from throwing.
        if (!file->IsReadable() || !std::filesystem::is_regular_file(*path, missing)) {
            error = "cannot read " + *path;
            return std::nullopt;
        }
    }
    const SettingsFiles settings = CurrentSettingsFiles();
    // The lambda supplies the text of a field. An option counts even when its text is empty, so
    // "--name=" overrides a value the settings would supply, whereas an empty entry in the fields
    // file falls through to the settings.
    TCertificateInput input = ReadCertificateFields([&](const TCertificateField &field) {
        if (const auto given = arguments.Value(field.Key))
            return *given;
        if (file)
            if (std::string value = file->ReadString(FieldsSection, field.Key, ""); !value.empty())
                return value;
        return field.SettingsKey ? CertificateSetting(settings, field.SettingsKey) : std::string();
    });
    // A calibration without certificate or points uses none of them: a setting it does not read
    // does not stop it.
    if (!input.Invalid.empty() && (certificate || arguments.Has("points"))) {
        error = "--" + input.Invalid;
        return std::nullopt;
    }
    // A certificate names who and where before anything is written; points alone need none of it.
    if (certificate && !input.Missing.empty()) {
        error = "the certificate needs";
        for (const std::string &key : input.Missing)
            error += " --" + key;
        return std::nullopt;
    }
    return input;
}

// A script may write the value with a decimal point or a decimal comma, whatever the locale.
std::string WithDecimalPoint(std::string text)
{
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

std::optional<double> ParseValue(const std::string &text)
{
    return TCalibrationProcedure::ParseTypedValue(WithDecimalPoint(text), '.');
}

// False means that standard input ended or failed, and the callers then stop the command. An empty
// line still counts as an answer.
bool AskLine(const std::string &prompt, std::string &answer)
{
    std::cout << prompt << std::flush;
    return static_cast<bool>(std::getline(std::cin, answer));
}

// The inputs and ranges the procedure offers on the module.
std::optional<std::string> Refusal(const TCalibrationProcedure &procedure, int input, int range)
{
    const TCalibrationOffer &offer = procedure.Offer();
    // Inputs count from 0, so with four of them input 4 is refused and the message names AIN0 to
    // AIN3.
    if (input >= offer.Inputs)
        return procedure.Model() + " has AIN0 to AIN" + std::to_string(offer.Inputs - 1) + " only";
    if (!offer.Offers(static_cast<std::uint8_t>(range)))
        return procedure.Model() + " calibrates the voltage ranges 0..3 only";
    return std::nullopt;
}

// The exit code of a step that did not go on, with its message on standard error.
int Failed(const TCalibrationProcedure::TResult &result)
{
    // A link error carries a code that ReportLinkFailure reports and turns into the exit code. A
    // verify mismatch gets an exit code of its own, so a script can tell it from other failures.
    if (result.Outcome == TOutcome::LinkError)
        return ReportLinkFailure(result.ErrorCode, result.Message);
    std::cerr << "kvctl: " << result.Message << '\n';
    return result.Outcome == TOutcome::VerifyMismatch ? ExitCode::VerifyMismatch : ExitCode::Failure;
}

// Writes the record and the readings behind it as one INI section, to a file or, for the path "-",
// to standard output. The range must be a valid code, as it indexes RangeCode::Names.
bool SaveRecord(const std::string &path, const TData &data, int input, int range,
                const TCalibrationWork &work)
{
    const TCalibrationLocation at =
        CalibrationAddress(static_cast<std::uint8_t>(input), static_cast<std::uint8_t>(range));
    std::string bytes;
    for (const std::uint8_t byte : RecordBytes(work.Record)) {
        // A blank, two hex digits and the terminator fill the four characters exactly.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%s%02X", bytes.empty() ? "" : " ", byte);
        bytes += hex;
    }
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // UTC, to match the literal Z in the format below.
    gmtime_r(&now, &utc);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &utc);
    const auto number = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", value);
        return std::string(text);
    };
    const std::pair<const char *, std::string> keys[] = {
        {"Module", data.ModuleName},
        {"Address", std::to_string(data.ModuleAddress)},
        {"Date", date},
        {"Input", std::to_string(input)},
        {"Range", RangeCode::Names[range]},
        {"ZeroReading", number(work.ZeroReading)},
        {"SpanReading", number(work.SpanReading)},
        {"AppliedValue", number(work.AppliedValue)},
        {"Offset", std::to_string(work.Record.Offset)},
        {"Gain", std::to_string(work.Record.Gain)},
        {"Divisor", std::to_string(work.Record.Divisor)},
        {"Places", std::to_string(work.Record.Places)},
        {"Block", std::to_string(at.Block)},
        {"FirstByte", std::to_string(at.BaseAddress)},
        {"VerifiedBytes", bytes},
    };
    const char *section = "Calibration";
    // An IniFile without a path collects the keys; the target is named only when SaveAs runs.
    IniFile ini{std::filesystem::path{}};
    bool written = true;
    for (const auto &[key, value] : keys)
        written = written && ini.WriteString(section, key, value);
    if (path != "-")
        return written && ini.SaveAs(path);
    std::cout << '[' << section << "]\n";
    for (const auto &[key, value] : keys)
        std::cout << key << '=' << value << '\n';
    // Flushing here lets a failed write to standard output, such as a full disk behind a
    // redirection, show in the result.
    return written && static_cast<bool>(std::cout.flush());
}

// The line every calibration that wrote its record leaves, with the points as found; false with
// the reason on standard error.
bool Journal(const TRecordPlace &place, TCalibrationCertificate &certificate)
{
    std::string error;
    const auto number = JournalCalibration(place, certificate, error);
    if (!number) {
        std::cerr << "kvctl: calibration journal: " << error << '\n';
        return false;
    }
    // The number ties later steps to this entry: Certify passes it to JournalPdf.
    certificate.Number = *number;
    std::cout << "Protokol č. " << *number << " zapsán do deníku " << place.Journal().string() << '\n';
    return true;
}

// The points as left and the verdict, before any PDF; false with the reason on standard error.
bool JournalOfResults(const TRecordPlace &place, const TCalibrationCertificate &certificate)
{
    std::string error;
    if (JournalResults(place, certificate, error))
        return true;
    std::cerr << "kvctl: calibration journal: " << error << '\n';
    return false;
}

// A certificate never replaces a file unless told to.
bool Refused(const std::string &path, const TArguments &arguments)
{
    std::error_code ignored;
    return !arguments.Has("replace") && std::filesystem::exists(path, ignored);
}

// The points of one phase, one after the other; the exit code of a failure, or nothing.
std::optional<int> MeasurePoints(const TModuleTarget &target, TTestPointRun &run, TTestPointResults &points,
                                 TPhase phase, const TCalibrationCertificate &certificate, bool asking)
{
    // In the as-found phase the report holds no more than the input and the range, which is all
    // this function reads from it directly.
    const TCalibrationReport &report = certificate.Report;
    run.Begin(phase, points, report.Input, report.RangeCode, certificate.Settings.Samples);
    std::string answer;
    // Each pass has to move the run on: MeasureNext does so after a success, and a link error
    // leaves the function, so a failing point is not tried again and again.
    while (const auto percent = run.NextPercent()) {
        std::string prompt = Translate("kvctl", "Přilož na vstup %1 a stiskni Enter. ");
        prompt.replace(prompt.find("%1"), 2,
                       NumberText(NominalOf(*percent, report.RangeCode)) + " " + UnitOf(report.RangeCode));
        if (asking && !AskLine(prompt, answer))
            return ExitCode::Failure;
        const TCheckMeasurement measured = run.MeasureNext(target);
        if (measured.ErrorCode != 0)
            return ReportLinkFailure(measured.ErrorCode, LinkErrorString(target.Kind, measured.ErrorCode));
        // The error is relative to the full scale, not to the reading: 5.01 V at a nominal 5 V on
        // 0 - 10V prints +0.100 % of span.
        std::printf("%s %g %%: %.6g %s (s %.2g, n %d), error %+.3f %% of span",
                    phase == TPhase::AsFound ? "as found" : "as left", *percent, measured.Point.Reading,
                    UnitOf(report.RangeCode).c_str(), measured.Point.Spread, measured.Point.Samples,
                    ErrorOfSpan(measured.Point, report.RangeCode));
        // Before the record is written its quantisation is not known: U and the verdict follow
        // on the certificate and in the journal.
        if (phase == TPhase::AsLeft) {
            const TPointResult result = certificate.Evaluate(measured.Point);
            std::printf(", U %.3f %%: %s", result.Budget.ExpandedPercent, VerdictKey(result.Verdict));
        }
        std::printf("\n");
    }
    run.End();
    std::cout.flush();
    return std::nullopt;
}

int VerdictExit(TVerdict verdict)
{
    switch (verdict) {
    case TVerdict::Pass:
        return ExitCode::Success;
    case TVerdict::Fail:
        return ExitCode::Failure;
    case TVerdict::Conditional:
        return ExitCode::Conditional;
    case TVerdict::NotVerified:
        break;
    }
    return ExitCode::NotVerified;
}

// The check after the write and the PDF; the exit code.
int Certify(const TModuleTarget &target, const TRecordPlace &place, TCalibrationCertificate certificate,
            const TArguments &arguments)
{
    const std::string path = arguments.Value("certificate").value_or("");
    const bool asking = !arguments.Has("yes");
    const TCalibrationReport &report = certificate.Report;
    std::string answer;
    // The span value must still be on the input, since the check below measures against the
    // applied value.
    if (asking && !AskLine("Ponech na vstupu přiloženou hodnotu a stiskni Enter. ", answer))
        return ExitCode::Failure;
    const TCheckMeasurement check =
        MeasureCheckPoint(target, report.Input, report.RangeCode, report.Work.AppliedValue);
    if (check.ErrorCode != 0)
        return ReportLinkFailure(check.ErrorCode, LinkErrorString(target.Kind, check.ErrorCode));
    // The check's result has to be in place before the verdict is formed and before the journal
    // and the PDF take the certificate.
    certificate.AsLeftSpan = check.Point;
    certificate.IssuedAt = std::chrono::system_clock::now();
    const TVerdict verdict = certificate.Verdict();
    std::printf("as left %.6g %s, error %+.3f %% of span: %s\n", check.Point.Reading,
                UnitOf(report.RangeCode).c_str(), ErrorOfSpan(check.Point, report.RangeCode),
                Translate("CalibrationCertificate", VerdictText(verdict)).c_str());
    certificate.Previous = PreviousCalibration(place, certificate);
    // The results go into the journal before the PDF is attempted, so a failure to write the file
    // does not lose them.
    if (!JournalOfResults(place, certificate))
        return ExitCode::Failure;
    std::string error;
    // RunCalibrate has tested this already, but the file may have appeared while the calibration
    // waited for the operator.
    if (Refused(path, arguments)) {
        std::cerr << "kvctl: " << path << " exists; --replace overwrites it\n";
        return ExitCode::Failure;
    }
    if (!WriteCertificatePdf(path, certificate, '.', error)) {
        std::cerr << "kvctl: " << error << '\n';
        return ExitCode::Failure;
    }
    // An absolute path keeps the journal entry usable whatever directory the command was started
    // in.
    if (!JournalPdf(place, certificate.Number, std::filesystem::absolute(path), error)) {
        std::cerr << "kvctl: calibration journal: " << error << '\n';
        return ExitCode::Failure;
    }
    // By now the journal and the PDF are written whatever the verdict, so a Fail still leaves a
    // certificate behind.
    switch (verdict) {
    case TVerdict::Fail:
        std::cerr << "kvctl: a result lies outside the tolerance of " << certificate.Settings.TolerancePercent
                  << " % of span\n";
        break;
    case TVerdict::Conditional:
        std::cerr << "kvctl: a result ± its uncertainty straddles the tolerance of "
                  << certificate.Settings.TolerancePercent << " % of span\n";
        break;
    case TVerdict::NotVerified:
        std::cerr << "kvctl: not verified: "
                  << (certificate.ReferenceValid() ? "no result after the adjustment"
                                                   : "no valid reference instrument with its uncertainty")
                  << '\n';
        break;
    case TVerdict::Pass:
        break;
    }
    return VerdictExit(verdict);
}

// Takes the module through one calibration and returns the exit code. The sequence is start,
// as-found points, zero, span, journal, saved record, as-left points, certificate. A return up to
// and including a failed span step leaves no journal entry, because Journal runs only after the
// procedure has answered Calibrated.
int Calibrate(TConnection &connection, TCalibrationProcedure &procedure, int input, int range,
              const TArguments &arguments, const TCertificateInput &fields)
{
    const TData &data = connection.Data;
    const TModuleTarget target = TargetOf(data);
    const bool current = range == RangeCode::MilliAmps20;
    const bool asking = !arguments.Has("yes");
    const bool points = arguments.Has("points");
    const auto channel = static_cast<std::uint8_t>(input);

    // Start and the zero step must answer Advanced, and only the span step ends in Calibrated. Any
    // other outcome goes to Failed.
    const auto started = procedure.Start(target, input, range);
    if (started.Outcome != TOutcome::Advanced)
        return Failed(started);
    std::cout << Translate("kvctl", "Kalibrace vstupu AIN") << input << " " << RangeCode::Names[range] << " ("
              << data.ModuleName << ")\n";

    // Only the input and range of the report are known yet, and MeasurePoints needs them for the
    // nominal values. The full report replaces this one after the write.
    TCalibrationCertificate certificate;
    certificate.Details = fields.Details;
    certificate.Settings = fields.Settings;
    certificate.Points = TTestPointResults(fields.Settings.TestPoints);
    certificate.Report.Input = channel;
    certificate.Report.RangeCode = static_cast<std::uint8_t>(range);
    // As found: the points measured before anything of the record is written.
    TTestPointRun run;
    if (points)
        if (const auto failed =
                MeasurePoints(target, run, certificate.Points, TPhase::AsFound, certificate, asking))
            return *failed;

    std::string answer;
    if (asking && !AskLine(Translate("kvctl", "Zkratuj vstup a stiskni Enter. "), answer))
        return ExitCode::Failure;
    // The zero step has no typed value, hence the empty text.
    const auto zero = procedure.Confirm(target, {}, '.');
    if (zero.Outcome != TOutcome::Advanced)
        return Failed(zero);

    std::string applied;
    // RunCalibrate has checked this value and ties it to --yes, so with --applied the whole
    // function runs without a prompt.
    if (const auto given = arguments.Value("applied")) {
        applied = *given;
    } else {
        const std::string prompt =
            current
                ? Translate("kvctl", "Připoj na vstup proud 80-100% rozsahu a zadej hodnotu proudu [mA]: ")
                : Translate("kvctl", "Připoj na vstup napětí 80-100% rozsahu a zadej hodnotu napětí [V]: ");
        if (!AskLine(prompt, applied))
            return ExitCode::Failure;
    }
    const auto span = procedure.Confirm(target, WithDecimalPoint(applied), '.');
    if (span.Outcome != TOutcome::Calibrated)
        return Failed(span);

    const TCalibrationWork &work = procedure.Work();
    const TCalibrationLocation at = CalibrationAddress(channel, static_cast<std::uint8_t>(range));
    std::printf("zero %.6g, span %.6g at %.6g %s\n", work.ZeroReading, work.SpanReading, work.AppliedValue,
                current ? "mA" : "V");
    std::printf("Offset %d, Gain %u, Divisor %u, Places %u\n", work.Record.Offset, unsigned{work.Record.Gain},
                unsigned{work.Record.Divisor}, unsigned{work.Record.Places});
    // The last byte is inclusive, hence the - 1: seven bytes starting at 16 would print as 16..22.
    std::printf("block %d, bytes %d..%d verified:", int{at.Block}, int{at.BaseAddress},
                at.BaseAddress + CalibrationLayout::WrittenBytes - 1);
    for (const std::uint8_t byte : RecordBytes(work.Record))
        std::printf(" %02X", byte);
    std::printf("\n%s\n", Translate("kvctl", "Vstup zkalibrován.").c_str());
    std::cout.flush();

    // Replaces the whole report, while Points, Settings and Details keep what was filled in above.
    // From here on the certificate holds the written record, which the evaluation of the as-left
    // points needs.
    certificate.Report =
        MakeCalibrationReport(data.ModuleName, data.ModuleAddress, channel, static_cast<std::uint8_t>(range),
                              std::chrono::system_clock::now(), work);
    // A tag given among the certificate's fields wins over the one kept for this module address.
    if (certificate.Details.ModuleTag.empty())
        certificate.Details.ModuleTag = ModuleTagOf(CurrentSettingsFiles(), data.ModuleAddress);
    const TRecordPlace place = CalibrationRecordPlace();
    // A failed journal entry is remembered rather than returned at once, so that --save still gets
    // its record: the module already holds the new constants.
    const bool journalled = Journal(place, certificate);
    if (const auto path = arguments.Value("save")) {
        if (!SaveRecord(*path, data, input, range, work)) {
            std::cerr << "kvctl: cannot write " << *path << '\n';
            return ExitCode::Failure;
        }
    }
    if (!journalled)
        return ExitCode::Failure;
    // The same run starts again from the first point and fills the AsLeft slots beside the earlier
    // AsFound ones.
    if (points)
        if (const auto failed =
                MeasurePoints(target, run, certificate.Points, TPhase::AsLeft, certificate, asking))
            return *failed;
    // Without a certificate the verdict does not reach the exit code: points outside the tolerance
    // still end in Success once they are journalled.
    if (!arguments.Has("certificate"))
        return points && !JournalOfResults(place, certificate) ? ExitCode::Failure : ExitCode::Success;
    certificate.Software = SoftwareIdentity();
    return Certify(target, place, std::move(certificate), arguments);
}

} // namespace

// The checks that need no module come first, so a mistyped command ends before a connection is
// opened. The model's own limits on inputs and ranges can be tested only after it.
int RunCalibrate(const TArguments &arguments)
{
    std::set<std::string> taken = ConnectionOptions;
    taken.insert(
        {"input", "range", "applied", "yes", "save", "certificate", "certificate-fields", "replace"});
    for (const TCertificateField &field : CertificateFields())
        taken.insert(field.Key);
    // A negative result means go on, so that an exit code of 0 can end the command as well.
    if (const int checked = CheckOptions("calibrate", arguments, taken); checked >= 0)
        return checked;
    if (!arguments.Words.empty())
        return UsageError("calibrate", "unexpected " + arguments.Words.front());
    const auto input = ParseNumber(arguments.Value("input").value_or(""), 0, AnalogInputCount - 1);
    // Tests whether there is a number, not what it is, so input 0 passes.
    if (!input)
        return UsageError("calibrate", "--input: the analog input 0..7");
    const auto range = ParseNumber(arguments.Value("range").value_or(""), 0, RangeCode::Count - 1);
    if (!range)
        return UsageError("calibrate", "--range: the range code 0..4");
    // Comparing the two for inequality refuses either one alone: --yes without a value would leave
    // nothing to calibrate against, and --applied without --yes would still prompt.
    if (arguments.Has("yes") != arguments.Has("applied"))
        return UsageError("calibrate", "--applied VALUE and --yes go together");
    if (arguments.Has("applied") && !ParseValue(*arguments.Value("applied")))
        return UsageError("calibrate", "--applied: a number, volts or milliamperes");
    if (!arguments.Has("yes") && ::isatty(STDIN_FILENO) != 1)
        return UsageError("calibrate", "without a terminal the calibration needs --applied VALUE --yes");
    const bool certificate = arguments.Has("certificate");
    if (!certificate && (CertificateFieldGiven(arguments) || arguments.Has("replace")))
        return UsageError("calibrate", "the certificate's fields go with --certificate FILE");
    // Tested this early so that an existing file does not stop the certificate only after the
    // record is written.
    if (certificate && Refused(*arguments.Value("certificate"), arguments))
        return UsageError("calibrate", *arguments.Value("certificate") + " exists; --replace overwrites it");
    std::string error;
    const auto fields = CertificateInputOf(arguments, certificate, error);
    if (!fields)
        return UsageError("calibrate", error);
    // An overdue reference only brings a warning here; the calibration goes on.
    if (certificate &&
        ReferenceOverdue(fields->Details.Reference, IsoLocalDate(std::chrono::system_clock::now())))
        std::cerr << "kvctl: Platnost kalibrace etalonu vypršela " << fields->Details.Reference.DueDate
                  << ".\n";
    TConnection connection;
    if (const int connected = ConnectWithArguments("calibrate", arguments, connection);
        connected != ExitCode::Success)
        return connected;
    TCalibrationProcedure procedure;
    procedure.Reset(connection.Data.ModuleName);
    // The range worked with is the one CalibratedRange gives for this model; the refusal test and
    // the calibration both use it in place of the typed code.
    const int chosen = CalibratedRange(procedure.Model(), static_cast<std::uint8_t>(*range));
    // Both branches below store their exit code instead of returning it, so the connection opened
    // above is closed either way.
    int result = ExitCode::Success;
    if (const auto refused = Refusal(procedure, static_cast<int>(*input), chosen))
        result = UsageError("calibrate", *refused);
    else
        result = Calibrate(connection, procedure, static_cast<int>(*input), chosen, arguments, *fields);
    Disconnect(connection);
    return result;
}
