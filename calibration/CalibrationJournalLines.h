#pragma once

#include "calibration/CalibrationCertificate.h"
#include "records/CalibrationJournal.h"

#include <filesystem>
#include <optional>
#include <string>

// The calibration's line with a new number; the number, or nothing with the reason in `error`.
std::optional<std::string> JournalCalibration(const TRecordPlace &place,
                                              const TCalibrationCertificate &certificate, std::string &error);
// A certificate issued again: a new number whose line says which number it replaces.
std::optional<std::string> JournalReissue(const TRecordPlace &place,
                                          const TCalibrationCertificate &certificate, std::string &error);
// The previous as-left of the certificate's tag, input and range, when the journal has one.
std::optional<TPreviousCalibration> PreviousCalibration(const TRecordPlace &place,
                                                        const TCalibrationCertificate &certificate);
// When the certificate is issued, before its PDF: a line (kind "results") with the points as
// left, the verdict and who.
bool JournalResults(const TRecordPlace &place, const TCalibrationCertificate &certificate,
                    std::string &error);
// After the PDF is written: a line (kind "pdf") with its path and SHA-256.
bool JournalPdf(const TRecordPlace &place, const std::string &number, const std::filesystem::path &pdf,
                std::string &error);
