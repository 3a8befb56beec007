#include "calibration/CalibrationJournalLines.h"

#include "platform/JsonText.h"
#include "records/IsoTime.h"

std::string CalibrationJournalMembers(const TCalibrationCertificate &certificate, const std::string &number,
                                      const std::string &replaces)
{
    const TCalibrationReport &report = certificate.Report;
    const std::string range = report.RangeCode < RangeCode::Count ? RangeCode::Names[report.RangeCode] : "";
    std::string members =
        "\"kind\":\"calibration\",\"number\":" + JsonString(number) +
        ",\"time\":" + JsonString(IsoLocalTime(report.CompletedAt)) +
        ",\"module\":{\"type\":" + JsonString(report.TypeName) +
        ",\"version\":" + JsonString(report.Version) +
        ",\"address\":" + std::to_string(report.ModuleAddress) +
        "},\"tag\":" + JsonString(certificate.Details.ModuleTag) +
        ",\"input\":" + std::to_string(report.Input) + ",\"range\":" + std::to_string(report.RangeCode) +
        ",\"range_text\":" + JsonString(range) + ",\"unit\":" + JsonString(UnitOf(report.RangeCode));
    if (!replaces.empty())
        members += ",\"replaces\":" + JsonString(replaces);
    return members + ",\"record\":" + CalibrationRecordJson(report);
}

std::optional<std::string> JournalCalibration(const TRecordPlace &place,
                                              const TCalibrationCertificate &certificate, std::string &error)
{
    return JournalWithNewNumber(
        place, certificate.Report.CompletedAt,
        [&](const std::string &number) { return CalibrationJournalMembers(certificate, number); }, error);
}

std::optional<std::string> JournalReissue(const TRecordPlace &place,
                                          const TCalibrationCertificate &certificate, std::string &error)
{
    return JournalWithNewNumber(
        place, std::chrono::system_clock::now(),
        [&](const std::string &number) {
            return CalibrationJournalMembers(certificate, number, certificate.Number);
        },
        error);
}

bool JournalPdf(const TRecordPlace &place, const std::string &number, const std::filesystem::path &pdf,
                std::string &error)
{
    const auto sha256 = FileSha256(pdf);
    if (!sha256) {
        error = pdf.string() + ": nelze číst";
        return false;
    }
    const std::string members = "\"kind\":\"pdf\",\"number\":" + JsonString(number) +
                                ",\"file\":" + JsonString(pdf.string()) +
                                ",\"sha256\":" + JsonString(*sha256);
    return JournalAppend(place, members, error);
}
