/*
 * Turns one finished calibration into what is kept of it: rows for a report, a PDF file name and a
 * JSON object for the journal. MakeCalibrationReport gathers the data once and the other functions
 * only read that TCalibrationReport, so the rows and the journal show the same values. Memory
 * addresses and byte values are not stored in the report; ReportBytes computes them anew from the
 * input, range code and record wherever they are shown. The small text helpers serve both rows and
 * JSON, so a change in one shows in both.
 */
#include "calibration/CalibrationReport.h"

#include "module/ModelRules.h"
#include "platform/JsonText.h"
#include "records/IsoTime.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace {

// Goes into the rows and the journal as fixed text; nothing here looks at how the write ended. A
// report may therefore be made only after every byte was read back equal.
const std::string Verified = "ověřeno";

std::string Hex(std::uint8_t byte)
{
    // Two hex digits and the terminating null; a byte needs no more, as 255 gives "FF".
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

std::string RangeText(std::uint8_t rangeCode)
{
    // The bounds check keeps an unknown code from reading past the table. The backslashes keep the
    // question marks before the bracket from being read as a trigraph, which older language rules
    // turn into "]".
    return rangeCode < RangeCode::Count ? RangeCode::Names[rangeCode] : "(?\?\?)";
}

std::string InputText(std::uint8_t input)
{
    return "AIN" + std::to_string(input);
}

// "0-6": the record's bytes lie one after the other.
std::string AddressSpan(const TCalibrationReport &report)
{
    const auto bytes = ReportBytes(report);
    return std::to_string(bytes.front().Address) + "-" + std::to_string(bytes.back().Address);
}

std::string ByteValues(const TCalibrationReport &report)
{
    std::string values;
    for (const TReportByte &byte : ReportBytes(report)) {
        if (!values.empty())
            values += ' ';
        values += Hex(byte.Value);
    }
    return values;
}

} // namespace

std::string NumberText(double value, char decimalSeparator)
{
    char text[32];
    // The shortest form of a double takes at most 24 characters, so the buffer suffices and no
    // error check is needed. to_chars writes no terminating null, hence the string is built from
    // two pointers.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    std::string number(text, end);
    // A whole number has no point to replace: 10.0 gives "10", while 2.5 with a comma gives "2,5".
    if (const auto point = number.find('.'); point != std::string::npos)
        number[point] = decimalSeparator;
    return number;
}

std::string UnitOf(std::uint8_t rangeCode)
{
    return rangeCode == RangeCode::MilliAmps20 ? "mA" : "V";
}

double FullScaleOf(std::uint8_t rangeCode)
{
    // Indexed by range code, so the order must follow the numbering of the codes: code 1 gives
    // 5.0. An unknown code gives 0.0, which a caller that divides by the full scale has to expect.
    constexpr double FullScale[RangeCode::Count] = {10.0, 5.0, 2.0, 1.0, 20.0};
    return rangeCode < RangeCode::Count ? FullScale[rangeCode] : 0.0;
}

TCalibrationReport MakeCalibrationReport(const std::string &moduleName, std::uint8_t moduleAddress,
                                         std::uint8_t input, std::uint8_t rangeCode,
                                         std::chrono::system_clock::time_point completedAt,
                                         const TCalibrationWork &work)
{
    const TModuleIdentity identity = IdentityOf(moduleName);
    // Filled by position, so the values must keep the order of the struct's members. Address,
    // input and range code share one type, and swapping them would still compile.
    return {identity.TypeName, identity.Version, moduleAddress, input, rangeCode, completedAt, work};
}

// Pairs byte k of the record with the base address plus k: with base 14 the fourth byte lies at
// 17. All bytes get the same block, which is why callers take it from the first one.
std::array<TReportByte, CalibrationLayout::WrittenBytes> ReportBytes(const TCalibrationReport &report)
{
    const TCalibrationLocation location = CalibrationAddress(report.Input, report.RangeCode);
    const auto values = RecordBytes(report.Work.Record);
    std::array<TReportByte, CalibrationLayout::WrittenBytes> bytes{};
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = {location.Block, static_cast<std::uint8_t>(location.BaseAddress + k), values[k]};
    return bytes;
}

std::vector<TReportRow> ModuleRows(const TCalibrationReport &report)
{
    return {
        {"Modul", "Model", report.TypeName},
        {"Verze", "Firmware version", report.Version},
        {"Adresa modulu", "Bus address", std::to_string(report.ModuleAddress)},
        {"Vstup", "Input", InputText(report.Input)},
        {"Rozsah", "Range", RangeText(report.RangeCode)},
    };
}

std::vector<TReportRow> ConstantRows(const TCalibrationReport &report, char decimalSeparator)
{
    const TCalibrationRecord &record = report.Work.Record;
    const std::string block = std::to_string(ReportBytes(report).front().Block);
    // A line break inside a value separates the Czech text from the English, so whatever lays out
    // the rows must allow for values of two lines.
    return {
        {"Surová hodnota nuly", "Raw zero reading", NumberText(report.Work.ZeroReading, decimalSeparator)},
        {"Surová hodnota rozpětí", "Raw span reading", NumberText(report.Work.SpanReading, decimalSeparator)},
        {"Zadaná hodnota", "Applied value",
         NumberText(report.Work.AppliedValue, decimalSeparator) + " " + UnitOf(report.RangeCode)},
        {"Offset", "Offset", std::to_string(record.Offset)},
        {"Gain", "Gain", std::to_string(record.Gain)},
        {"Dělitel", "Divisor", std::to_string(record.Divisor)},
        {"Desetinná místa", "Decimal places",
         std::to_string(record.Places) + " (0x" + Hex(record.Places) + ")"},
        {"Paměť modulu", "Module memory",
         "blok " + block + ", adresy " + AddressSpan(report) + "\nblock " + block + ", addresses " +
             AddressSpan(report)},
        {"Bajty", "Bytes written", ByteValues(report)},
        {"Zápis", "Write check",
         Verified + " (každý bajt přečten zpět a porovnán)\nverified (every byte read back and compared)"},
    };
}

std::vector<TReportRow> CalibrationReportRows(const TCalibrationReport &report, char decimalSeparator)
{
    std::vector<TReportRow> rows = ModuleRows(report);
    rows.push_back({"Datum a čas", "Date and time", IsoLocalTime(report.CompletedAt)});
    for (TReportRow &row : ConstantRows(report, decimalSeparator))
        rows.push_back(std::move(row));
    return rows;
}

std::string ReportFileName(const TCalibrationReport &report)
{
    std::string range = RangeText(report.RangeCode);
    std::erase(range, ' ');
    const std::time_t whole = std::chrono::system_clock::to_time_t(report.CompletedAt);
    std::tm local{};
    ::localtime_r(&whole, &local);
    // Eight digits, a dash and six digits make 15 characters, which leaves room for the
    // terminating null.
    char stamp[20];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // The type name comes from the module: it must not lead the file into another folder.
    std::string typeName = report.TypeName;
    // Replaces one for one, so "../x" becomes "___x". The cast is needed because isalnum is
    // undefined for negative values, which a plain char can hold.
    for (char &c : typeName)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            c = '_';
    return "kalibrace-" + typeName + "-a" + std::to_string(report.ModuleAddress) + "-" +
           InputText(report.Input) + "-" + range + "-" + stamp + ".pdf";
}

std::string CalibrationRecordJson(const TCalibrationReport &report)
{
    const TCalibrationRecord &record = report.Work.Record;
    // Only the value goes through JsonString; the name is written as it stands and must need no
    // escaping.
    const auto text = [](const char *name, const std::string &value) {
        return "\"" + std::string(name) + "\":" + JsonString(value);
    };
    // The value is written without quotes or escaping, so it must already be a JSON number. That
    // is why NumberText is called below with its default point: a decimal comma would end the
    // member early.
    const auto number = [](const char *name, const std::string &value) {
        return "\"" + std::string(name) + "\":" + value;
    };
    const std::string members[] = {
        text("module", report.TypeName),
        text("version", report.Version),
        number("address", std::to_string(report.ModuleAddress)),
        text("input", InputText(report.Input)),
        text("range", RangeText(report.RangeCode)),
        number("zero_reading", NumberText(report.Work.ZeroReading)),
        number("span_reading", NumberText(report.Work.SpanReading)),
        number("applied", NumberText(report.Work.AppliedValue)),
        text("unit", UnitOf(report.RangeCode)),
        number("offset", std::to_string(record.Offset)),
        number("gain", std::to_string(record.Gain)),
        number("divisor", std::to_string(record.Divisor)),
        number("places", std::to_string(record.Places)),
        number("block", std::to_string(ReportBytes(report).front().Block)),
        text("addresses", AddressSpan(report)),
        text("bytes", ByteValues(report)),
        text("write_check", Verified),
    };
    std::string json;
    // The still empty string marks the first member, which opens the brace; the later ones get a
    // comma.
    for (const std::string &member : members)
        json += (json.empty() ? "{" : ",") + member;
    return json + "}";
}
