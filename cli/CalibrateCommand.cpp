#include "Commands.h"
#include "Connection.h"
#include "ExitCode.h"

#include "calibration/AsFoundReadings.h"
#include "calibration/CalibrationJournalLines.h"
#include "calibration/CalibrationProcedure.h"
#include "calibration/CalibrationStorage.h"
#include "calibration/CheckMeasurement.h"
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

// The certificate's fields: the option, and the key of the same name in --certificate-fields.
const std::pair<const char *, std::string TCertificateDetails::*> TextFields[] = {
    {"technician", &TCertificateDetails::Technician},
    {"tag", &TCertificateDetails::ModuleTag},
    {"ambient", &TCertificateDetails::AmbientTemperature},
};
const std::pair<const char *, std::string TReferenceInstrument::*> ReferenceFields[] = {
    {"reference", &TReferenceInstrument::Name},
    {"reference-serial", &TReferenceInstrument::SerialNumber},
    {"reference-due", &TReferenceInstrument::DueDate},
    {"reference-uncertainty", &TReferenceInstrument::Uncertainty},
};
constexpr const char *FieldsSection = "certificate";

bool CertificateFieldGiven(const TArguments &arguments)
{
    if (arguments.Has("certificate-fields"))
        return true;
    for (const auto &[name, member] : TextFields)
        if (arguments.Has(name))
            return true;
    for (const auto &[name, member] : ReferenceFields)
        if (arguments.Has(name))
            return true;
    return false;
}

std::optional<TCertificateDetails> CertificateDetailsOf(const TArguments &arguments, std::string &error)
{
    std::optional<IniFile> file;
    if (const auto path = arguments.Value("certificate-fields")) {
        file.emplace(*path);
        std::error_code missing;
        if (!file->IsReadable() || !std::filesystem::is_regular_file(*path, missing)) {
            error = "cannot read " + *path;
            return std::nullopt;
        }
    }
    const auto field = [&](const char *name) {
        if (const auto given = arguments.Value(name))
            return *given;
        return file ? file->ReadString(FieldsSection, name, "") : std::string();
    };
    TCertificateDetails details;
    for (const auto &[name, member] : TextFields)
        details.*member = field(name);
    for (const auto &[name, member] : ReferenceFields)
        details.Reference.*member = field(name);
    if (!details.Reference.DueDate.empty() && !IsIsoDate(details.Reference.DueDate)) {
        error = "--reference-due: a date YYYY-MM-DD";
        return std::nullopt;
    }
    return details;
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

bool AskLine(const std::string &prompt, std::string &answer)
{
    std::cout << prompt << std::flush;
    return static_cast<bool>(std::getline(std::cin, answer));
}

// The inputs and ranges the procedure offers on the module.
std::optional<std::string> Refusal(const TCalibrationProcedure &procedure, int input, int range)
{
    const TCalibrationOffer &offer = procedure.Offer();
    if (input >= offer.Inputs)
        return procedure.Model() + " has AIN0 to AIN" + std::to_string(offer.Inputs - 1) + " only";
    if (!offer.Offers(static_cast<std::uint8_t>(range)))
        return procedure.Model() + " calibrates the voltage ranges 0..3 only";
    return std::nullopt;
}

// The exit code of a step that did not go on, with its message on standard error.
int Failed(const TCalibrationProcedure::TResult &result)
{
    if (result.Outcome == TOutcome::LinkError)
        return ReportLinkFailure(result.ErrorCode, result.Message);
    std::cerr << "kvctl: " << result.Message << '\n';
    return result.Outcome == TOutcome::VerifyMismatch ? ExitCode::VerifyMismatch : ExitCode::Failure;
}

bool SaveRecord(const std::string &path, const TData &data, int input, int range,
                const TCalibrationWork &work)
{
    const TCalibrationLocation at =
        CalibrationAddress(static_cast<std::uint8_t>(input), static_cast<std::uint8_t>(range));
    std::string bytes;
    for (const std::uint8_t byte : RecordBytes(work.Record)) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%s%02X", bytes.empty() ? "" : " ", byte);
        bytes += hex;
    }
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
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
    IniFile ini{std::filesystem::path{}};
    bool written = true;
    for (const auto &[key, value] : keys)
        written = written && ini.WriteString(section, key, value);
    if (path != "-")
        return written && ini.SaveAs(path);
    std::cout << '[' << section << "]\n";
    for (const auto &[key, value] : keys)
        std::cout << key << '=' << value << '\n';
    return written && static_cast<bool>(std::cout.flush());
}

// The line every calibration that wrote its record leaves; false with the reason on standard error.
bool Journal(const TRecordPlace &place, TCalibrationCertificate &certificate)
{
    std::string error;
    const auto number = JournalCalibration(place, certificate, error);
    if (!number) {
        std::cerr << "kvctl: calibration journal: " << error << '\n';
        return false;
    }
    certificate.Number = *number;
    std::cout << "Protokol č. " << *number << " zapsán do deníku " << place.Journal().string() << '\n';
    return true;
}

// A certificate never replaces a file unless told to.
bool Refused(const std::string &path, const TArguments &arguments)
{
    std::error_code ignored;
    return !arguments.Has("replace") && std::filesystem::exists(path, ignored);
}

// The check after the write and the PDF; the exit code.
int Certify(const TModuleTarget &target, const TRecordPlace &place, TCalibrationCertificate certificate,
            const TArguments &arguments)
{
    const std::string path = arguments.Value("certificate").value_or("");
    const bool asking = !arguments.Has("yes");
    const TCalibrationReport &report = certificate.Report;
    std::string answer;
    if (asking && !AskLine("Ponech na vstupu přiloženou hodnotu a stiskni Enter. ", answer))
        return ExitCode::Failure;
    const TCheckMeasurement check =
        MeasureCheckPoint(target, report.Input, report.RangeCode, report.Work.AppliedValue);
    if (check.ErrorCode != 0)
        return ReportLinkFailure(check.ErrorCode, LinkErrorString(target.Kind, check.ErrorCode));
    certificate.AsLeftSpan = check.Point;
    certificate.IssuedAt = std::chrono::system_clock::now();
    std::printf("as left %.6g %s, error %+.3f %% of span: %s\n", check.Point.Reading,
                UnitOf(report.RangeCode).c_str(), ErrorOfSpan(check.Point, report.RangeCode),
                VerdictText(certificate).c_str());
    std::string error;
    if (Refused(path, arguments)) {
        std::cerr << "kvctl: " << path << " exists; --replace overwrites it\n";
        return ExitCode::Failure;
    }
    if (!WriteCertificatePdf(path, certificate, '.', error)) {
        std::cerr << "kvctl: " << error << '\n';
        return ExitCode::Failure;
    }
    if (!JournalPdf(place, certificate.Number, std::filesystem::absolute(path), error)) {
        std::cerr << "kvctl: calibration journal: " << error << '\n';
        return ExitCode::Failure;
    }
    if (!certificate.Passed()) {
        std::cerr << "kvctl: the check lies outside the tolerance of " << certificate.TolerancePercent
                  << " % of span\n";
        return ExitCode::Failure;
    }
    return ExitCode::Success;
}

int Calibrate(TConnection &connection, TCalibrationProcedure &procedure, int input, int range,
              const TArguments &arguments, const std::optional<TCertificateDetails> &details)
{
    const TData &data = connection.Data;
    const TModuleTarget target = TargetOf(data);
    const bool current = range == RangeCode::MilliAmps20;
    const bool asking = !arguments.Has("yes");
    const auto channel = static_cast<std::uint8_t>(input);

    const auto started = procedure.Start(target, input, range);
    if (started.Outcome != TOutcome::Advanced)
        return Failed(started);
    std::cout << Translate("kvctl", "Kalibrace vstupu AIN") << input << " " << RangeCode::Names[range] << " ("
              << data.ModuleName << ")\n";

    // As found: what the module reports before the adjustment, read only for a certificate.
    TAsFoundReadings asFound;
    const auto readAsFound = [&] {
        const TCorrectedReading reading =
            details ? ReadCorrectedInput(target, channel, static_cast<std::uint8_t>(range))
                    : TCorrectedReading{};
        if (details && reading.ErrorCode == 0)
            asFound.LiveReading(reading.Value);
        return reading.ErrorCode;
    };

    std::string answer;
    if (asking && !AskLine(Translate("kvctl", "Zkratuj vstup a stiskni Enter. "), answer))
        return ExitCode::Failure;
    if (const std::uint8_t failed = readAsFound(); failed != 0)
        return ReportLinkFailure(failed, LinkErrorString(target.Kind, failed));
    asFound.ConfirmingZero();
    const auto zero = procedure.Confirm(target, {}, '.');
    if (zero.Outcome != TOutcome::Advanced)
        return Failed(zero);

    std::string applied;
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
    if (const std::uint8_t failed = readAsFound(); failed != 0)
        return ReportLinkFailure(failed, LinkErrorString(target.Kind, failed));
    asFound.ConfirmingSpan();
    const auto span = procedure.Confirm(target, WithDecimalPoint(applied), '.');
    if (span.Outcome != TOutcome::Calibrated)
        return Failed(span);

    const TCalibrationWork &work = procedure.Work();
    const TCalibrationLocation at = CalibrationAddress(channel, static_cast<std::uint8_t>(range));
    std::printf("zero %.6g, span %.6g at %.6g %s\n", work.ZeroReading, work.SpanReading, work.AppliedValue,
                current ? "mA" : "V");
    std::printf("Offset %d, Gain %u, Divisor %u, Places %u\n", work.Record.Offset, unsigned{work.Record.Gain},
                unsigned{work.Record.Divisor}, unsigned{work.Record.Places});
    std::printf("block %d, bytes %d..%d verified:", int{at.Block}, int{at.BaseAddress},
                at.BaseAddress + CalibrationLayout::WrittenBytes - 1);
    for (const std::uint8_t byte : RecordBytes(work.Record))
        std::printf(" %02X", byte);
    std::printf("\n%s\n", Translate("kvctl", "Vstup zkalibrován.").c_str());
    std::cout.flush();

    TCalibrationCertificate certificate;
    certificate.Report =
        MakeCalibrationReport(data.ModuleName, data.ModuleAddress, channel, static_cast<std::uint8_t>(range),
                              std::chrono::system_clock::now(), work);
    if (details)
        certificate.Details = *details;
    if (certificate.Details.ModuleTag.empty())
        certificate.Details.ModuleTag = ModuleTagOf(CurrentSettingsFiles(), data.ModuleAddress);
    const TRecordPlace place = CalibrationRecordPlace();
    const bool journalled = Journal(place, certificate);
    if (const auto path = arguments.Value("save")) {
        if (!SaveRecord(*path, data, input, range, work)) {
            std::cerr << "kvctl: cannot write " << *path << '\n';
            return ExitCode::Failure;
        }
    }
    if (!journalled)
        return ExitCode::Failure;
    if (!details)
        return ExitCode::Success;
    certificate.AsFoundZero = asFound.ZeroPoint();
    certificate.AsFoundSpan = asFound.SpanPoint(work.AppliedValue);
    certificate.TolerancePercent = CertificateTolerancePercent(CurrentSettingsFiles());
    certificate.Software = SoftwareIdentity();
    return Certify(target, place, std::move(certificate), arguments);
}

} // namespace

int RunCalibrate(const TArguments &arguments)
{
    std::set<std::string> taken = ConnectionOptions;
    taken.insert(
        {"input", "range", "applied", "yes", "save", "certificate", "certificate-fields", "replace"});
    for (const auto &[name, member] : TextFields)
        taken.insert(name);
    for (const auto &[name, member] : ReferenceFields)
        taken.insert(name);
    if (const int checked = CheckOptions("calibrate", arguments, taken); checked >= 0)
        return checked;
    if (!arguments.Words.empty())
        return UsageError("calibrate", "unexpected " + arguments.Words.front());
    const auto input = ParseNumber(arguments.Value("input").value_or(""), 0, AnalogInputCount - 1);
    if (!input)
        return UsageError("calibrate", "--input: the analog input 0..7");
    const auto range = ParseNumber(arguments.Value("range").value_or(""), 0, RangeCode::Count - 1);
    if (!range)
        return UsageError("calibrate", "--range: the range code 0..4");
    if (arguments.Has("yes") != arguments.Has("applied"))
        return UsageError("calibrate", "--applied VALUE and --yes go together");
    if (arguments.Has("applied") && !ParseValue(*arguments.Value("applied")))
        return UsageError("calibrate", "--applied: a number, volts or milliamperes");
    if (!arguments.Has("yes") && ::isatty(STDIN_FILENO) != 1)
        return UsageError("calibrate", "without a terminal the calibration needs --applied VALUE --yes");
    std::optional<TCertificateDetails> details;
    if (arguments.Has("certificate")) {
        std::string error;
        details = CertificateDetailsOf(arguments, error);
        if (!details)
            return UsageError("calibrate", error);
        if (Refused(*arguments.Value("certificate"), arguments))
            return UsageError("calibrate",
                              *arguments.Value("certificate") + " exists; --replace overwrites it");
        if (ReferenceOverdue(details->Reference, IsoLocalDate(std::chrono::system_clock::now())))
            std::cerr << "kvctl: Platnost kalibrace etalonu vypršela " << details->Reference.DueDate << ".\n";
    } else if (CertificateFieldGiven(arguments) || arguments.Has("replace")) {
        return UsageError("calibrate", "the certificate's fields go with --certificate FILE");
    }
    TConnection connection;
    if (const int connected = ConnectWithArguments("calibrate", arguments, connection);
        connected != ExitCode::Success)
        return connected;
    TCalibrationProcedure procedure;
    procedure.Reset(connection.Data.ModuleName);
    const int chosen = CalibratedRange(procedure.Model(), static_cast<std::uint8_t>(*range));
    int result = ExitCode::Success;
    if (const auto refused = Refusal(procedure, static_cast<int>(*input), chosen))
        result = UsageError("calibrate", *refused);
    else
        result = Calibrate(connection, procedure, static_cast<int>(*input), chosen, arguments, details);
    Disconnect(connection);
    return result;
}
