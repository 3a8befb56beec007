/*
 * Turns certificates into journal lines and finds an earlier calibration of the same module. The
 * two functions that need a fresh number hand JournalWithNewNumber a callback, because the line's
 * text contains the number it is filed under; the results and PDF lines go under a number that
 * exists already. The writing functions report failure through an empty result or false, with the
 * reason in `error`, while the lookup drops it.
 */
#include "calibration/CalibrationJournalLines.h"

#include "calibration/CalibrationJournalMembers.h"
#include "records/TagHistory.h"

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
            // The certificate still carries its old number here, so that one goes in as the number
            // replaced and `number` as the new one.
            return CalibrationJournalMembers(certificate, number, certificate.Number);
        },
        error);
}

bool JournalResults(const TRecordPlace &place, const TCalibrationCertificate &certificate, std::string &error)
{
    return JournalAppend(place, ResultsJournalMembers(certificate), error);
}

bool JournalPdf(const TRecordPlace &place, const std::string &number, const std::filesystem::path &pdf,
                std::string &error)
{
    // The hash is taken before anything is appended: a file that can't be read leaves no line in
    // the journal.
    const auto sha256 = FileSha256(pdf);
    if (!sha256) {
        error = pdf.string() + ": nelze číst";
        return false;
    }
    return JournalAppend(place, PdfJournalMembers(number, pdf.string(), *sha256), error);
}

std::optional<TPreviousCalibration> PreviousCalibration(const TRecordPlace &place,
                                                        const TCalibrationCertificate &certificate)
{
    // A blank tag can't tell one module from another, so no earlier result is claimed for it.
    if (certificate.Details.ModuleTag.empty())
        return std::nullopt;
    // An unreadable journal has no previous calibration to show; verify names what is wrong with it.
    std::string ignored;
    const auto previous =
        PreviousAsLeft(ReadJournalCalibrations(place, ignored), certificate.Details.ModuleTag,
                       certificate.Report.Input, certificate.Report.RangeCode, certificate.Number);
    if (!previous)
        return std::nullopt;
    TPreviousCalibration shown{previous->Number, previous->Time, {}};
    for (const TJournalPoint &point : previous->AsLeft)
        shown.AsLeft.push_back({point.Percent, point.ErrorPercent, point.UPercent});
    return shown;
}
