#pragma once

#include "abi/TranslationMark.h"
#include "calibration/CalibrationArithmetic.h"
#include "calibration/CalibrationStorage.h"
#include "link/ModuleCatalogue.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// What a calibration that ended with every record byte read back equal leaves for the quality
// record: which module, input and range, when, the readings, the constants and where they lie.
struct TCalibrationReport {
    std::string TypeName; // "KV-430"
    std::string Version;  // "1.05"
    std::uint8_t ModuleAddress = 0;
    std::uint8_t Input = 0;
    std::uint8_t RangeCode = 0;
    std::chrono::system_clock::time_point CompletedAt;
    TCalibrationWork Work; // readings, applied value, the record written
};

TCalibrationReport MakeCalibrationReport(const std::string &moduleName, std::uint8_t moduleAddress,
                                         std::uint8_t input, std::uint8_t rangeCode,
                                         std::chrono::system_clock::time_point completedAt,
                                         const TCalibrationWork &work);

// One byte of the record where it was written and verified.
struct TReportByte {
    std::uint8_t Block;
    std::uint8_t Address;
    std::uint8_t Value;
};
std::array<TReportByte, CalibrationLayout::WrittenBytes> ReportBytes(const TCalibrationReport &report);

struct TReportRow {
    std::string Label;
    std::string Value;
};
inline constexpr const char *ReportTitle =
    KV_TRANSLATE_NOOP("CalibrationReport", "Protokol o kalibraci analogového vstupu");
// The report as a technician reads it, UTF-8, numbers with the given decimal separator.
std::vector<TReportRow> CalibrationReportRows(const TCalibrationReport &report, char decimalSeparator);

// A file name that tells the reports apart: "kalibrace-KV-430-a3-AIN0-0-10V-20261216-074512.pdf".
std::string ReportFileName(const TCalibrationReport &report);

// The calibration journal: a CSV file with a header line and one line per calibration, numbers
// with a decimal point.
std::string CalibrationJournalHeader();
std::string CalibrationJournalLine(const TCalibrationReport &report);
// Appends the report's line, after the header when the file is new or empty. What the file
// holds is never rewritten. False, with the reason in `error`, when the line could not be
// written to the disk.
bool AppendToCalibrationJournal(const std::filesystem::path &journal, const TCalibrationReport &report,
                                std::string &error);
