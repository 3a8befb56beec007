#include "Commands.h"
#include "Connection.h"
#include "ExitCode.h"

#include "calibration/CalibrationArithmetic.h"
#include "calibration/CalibrationStorage.h"
#include "calibration/RawInput.h"
#include "link/LinkErrorString.h"
#include "link/ModuleCatalogue.h"
#include "module/ConfigMemory.h"
#include "module/ModelRules.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <unistd.h>

namespace {

const char *const RangeNames[RangeCode::Count] = {"0 - 10V", "0 - 5V", "0 - 2V", "0 - 1V", "0 - 20mA"};
constexpr const char *BadMeasurement =
    "Chyba naměřených hodnot. Zkontroluj připojení vstupu a proveď znovu kalibraci.";

// Plausibility of the typed value, as the calibration window checks it.
constexpr double MinVolts = 0.5, MaxVolts = 15.0, MinMilliamps = 1.0, MaxMilliamps = 25.0;

std::optional<double> ParseValue(std::string text)
{
    std::replace(text.begin(), text.end(), ',', '.');
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        if (used != text.size())
            return std::nullopt;
        return value;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

bool AskLine(const std::string &prompt, std::string &answer)
{
    std::cout << prompt << std::flush;
    return static_cast<bool>(std::getline(std::cin, answer));
}

// The model's inputs and ranges as the calibration window offers them.
std::optional<std::string> Refusal(const std::string &model, int input, int range)
{
    if (HasFourAnalogInputs(model) && input > 3)
        return model + " has AIN0 to AIN3 only";
    if (!MeasuresCurrentOnly(model) && !HasFourAnalogInputs(model) && range == RangeCode::MilliAmps20)
        return model + " calibrates the voltage ranges 0..3 only";
    return std::nullopt;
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
        {"Range", RangeNames[range]},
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

int Calibrate(TConnection &connection, int input, int range, const TArguments &arguments)
{
    const TData &data = connection.Data;
    const TModuleTarget target = TargetOf(data);
    const bool current = range == RangeCode::MilliAmps20;
    const bool asking = !arguments.Has("yes");

    const TVerifiedWrite ranged = WriteMemoryByteVerified(
        target, MemoryBlock::Settings, SettingsAddress::AinRange(input), static_cast<std::uint8_t>(range));
    if (ranged.ErrorCode != 0)
        return ReportLinkFailure(ranged.ErrorCode, LinkErrorString(data.InterfaceKind, ranged.ErrorCode));
    if (ranged.Mismatch) {
        std::cerr << "kvctl: Chyba zápisu do konfigurační paměti modulu.\n";
        return ExitCode::VerifyMismatch;
    }
    std::cout << "Kalibrace vstupu AIN" << input << " " << RangeNames[range] << " (" << data.ModuleName
              << ")\n";

    std::string answer;
    if (asking && !AskLine("Zkratuj vstup a stiskni Enter. ", answer))
        return ExitCode::Failure;
    TCalibrationWork work;
    const TRawReading zero = ReadRawInput(target, static_cast<std::uint8_t>(input));
    if (zero.ErrorCode != 0)
        return ReportLinkFailure(zero.ErrorCode, LinkErrorString(data.InterfaceKind, zero.ErrorCode));
    if (TakeZero(work, zero.Reading) == TMeasurement::Bad) {
        std::cerr << "kvctl: " << BadMeasurement << '\n';
        return ExitCode::Failure;
    }

    std::optional<double> applied;
    if (const auto given = arguments.Value("applied")) {
        applied = ParseValue(*given);
    } else {
        const std::string prompt =
            current ? "Připoj na vstup proud 80-100% rozsahu a zadej hodnotu proudu [mA]: "
                    : "Připoj na vstup napětí 80-100% rozsahu a zadej hodnotu napětí [V]: ";
        if (!AskLine(prompt, answer))
            return ExitCode::Failure;
        applied = ParseValue(answer);
    }
    const double low = current ? MinMilliamps : MinVolts;
    const double high = current ? MaxMilliamps : MaxVolts;
    if (!applied || *applied < low || *applied > high) {
        std::cerr << "kvctl: "
                  << (current ? "Hodnota proudu musí být v rozsahu 18-20mA."
                              : "Hodnota napětí musí být v 80-100% rozsahu.")
                  << '\n';
        return ExitCode::Failure;
    }
    const TRawReading span = ReadRawInput(target, static_cast<std::uint8_t>(input));
    if (span.ErrorCode != 0)
        return ReportLinkFailure(span.ErrorCode, LinkErrorString(data.InterfaceKind, span.ErrorCode));
    if (ComputeSpan(work, static_cast<std::uint8_t>(range), *applied, span.Reading) == TMeasurement::Bad) {
        std::cerr << "kvctl: " << BadMeasurement << '\n';
        return ExitCode::Failure;
    }

    const TRecordWrite stored = WriteCalibrationRecord(target, static_cast<std::uint8_t>(input),
                                                       static_cast<std::uint8_t>(range), work.Record);
    if (stored.Outcome == TRecordWrite::TOutcome::LinkError)
        return ReportLinkFailure(stored.ErrorCode, LinkErrorString(data.InterfaceKind, stored.ErrorCode));
    if (stored.Outcome == TRecordWrite::TOutcome::VerifyMismatch) {
        std::cerr << "kvctl: Chyba zápisu do konfigurační paměti modulu.\n";
        return ExitCode::VerifyMismatch;
    }
    const TCalibrationLocation at =
        CalibrationAddress(static_cast<std::uint8_t>(input), static_cast<std::uint8_t>(range));
    std::printf("zero %.6g, span %.6g at %.6g %s\n", work.ZeroReading, work.SpanReading, work.AppliedValue,
                current ? "mA" : "V");
    std::printf("Offset %d, Gain %u, Divisor %u, Places %u\n", work.Record.Offset, unsigned{work.Record.Gain},
                unsigned{work.Record.Divisor}, unsigned{work.Record.Places});
    std::printf("block %d, bytes %d..%d verified:", int{at.Block}, int{at.BaseAddress},
                at.BaseAddress + CalibrationLayout::WrittenBytes - 1);
    for (const std::uint8_t byte : RecordBytes(work.Record))
        std::printf(" %02X", byte);
    std::printf("\nVstup zkalibrován.\n");
    if (const auto path = arguments.Value("save")) {
        if (!SaveRecord(*path, data, input, range, work)) {
            std::cerr << "kvctl: cannot write " << *path << '\n';
            return ExitCode::Failure;
        }
    }
    return ExitCode::Success;
}

} // namespace

int RunCalibrate(const TArguments &arguments)
{
    std::set<std::string> taken = ConnectionOptions;
    taken.insert({"input", "range", "applied", "yes", "save"});
    if (const int checked = CheckOptions("calibrate", arguments, taken); checked >= 0)
        return checked;
    if (!arguments.Words.empty())
        return UsageError("calibrate", "unexpected " + arguments.Words.front());
    const auto input = ParseNumber(arguments.Value("input").value_or(""), 0, AnalogInputCount - 1);
    if (!input)
        return UsageError("calibrate", "--input: the analog input 0..7");
    auto range = ParseNumber(arguments.Value("range").value_or(""), 0, RangeCode::Count - 1);
    if (!range)
        return UsageError("calibrate", "--range: the range code 0..4");
    if (arguments.Has("yes") != arguments.Has("applied"))
        return UsageError("calibrate", "--applied VALUE and --yes go together");
    if (arguments.Has("applied") && !ParseValue(*arguments.Value("applied")))
        return UsageError("calibrate", "--applied: a number, volts or milliamperes");
    if (!arguments.Has("yes") && ::isatty(STDIN_FILENO) != 1)
        return UsageError("calibrate", "without a terminal the calibration needs --applied VALUE --yes");
    TConnection connection;
    if (const int connected = ConnectWithArguments("calibrate", arguments, connection);
        connected != ExitCode::Success)
        return connected;
    const std::string model = ModelOf(connection.Data.ModuleName);
    if (MeasuresCurrentOnly(model))
        range = RangeCode::MilliAmps20;
    int result = ExitCode::Success;
    if (const auto refused = Refusal(model, static_cast<int>(*input), static_cast<int>(*range)))
        result = UsageError("calibrate", *refused);
    else
        result = Calibrate(connection, static_cast<int>(*input), static_cast<int>(*range), arguments);
    Disconnect(connection);
    return result;
}
