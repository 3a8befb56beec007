#pragma once

#include "calibration/CalibrationArithmetic.h"
#include "calibration/CalibrationStorage.h"
#include "link/ModuleCatalogue.h"

#include <array>
#include <chrono>
#include <cstdint>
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

// A field as a technician reads it, UTF-8, with the line a foreign auditor reads under it.
struct TReportRow {
    std::string Label;
    std::string English;
    std::string Value;
};
inline constexpr const char *ReportTitle = "Protokol o kalibraci analogového vstupu";
// The report, numbers with the given decimal separator: the module's rows, the date, then the
// constants' rows.
std::vector<TReportRow> CalibrationReportRows(const TCalibrationReport &report, char decimalSeparator);
// Which module, input and range.
std::vector<TReportRow> ModuleRows(const TCalibrationReport &report);
// The readings, the applied value, the constants and where they were written and verified.
std::vector<TReportRow> ConstantRows(const TCalibrationReport &report, char decimalSeparator);
// The range's full scale in the unit of the applied value: 10 V ... 1 V, 20 mA.
double FullScaleOf(std::uint8_t rangeCode);
// "V", or "mA" for the current range.
std::string UnitOf(std::uint8_t rangeCode);
// The shortest text that reads back as the same double, with the given decimal separator.
std::string NumberText(double value, char decimalSeparator = '.');

// A file name that tells the reports apart: "kalibrace-KV-430-a3-AIN0-0-10V-20261216-074512.pdf".
std::string ReportFileName(const TCalibrationReport &report);

// What the calibration wrote, for the journal: the readings, the applied value, the constants
// and where they were written, as one JSON object, numbers with a decimal point.
std::string CalibrationRecordJson(const TCalibrationReport &report);
