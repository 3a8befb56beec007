#pragma once

#include "calibration/CalibrationCertificate.h"
#include "records/CalibrationJournal.h"

#include <filesystem>
#include <optional>
#include <string>

// The members of a calibration's journal line (kind "calibration"): number, time, module, tag,
// input and range, and what the record holds. `replaces` names the certificate this one is
// issued again for, or is empty.
std::string CalibrationJournalMembers(const TCalibrationCertificate &certificate, const std::string &number,
                                      const std::string &replaces = {});

// The calibration's line with a new number; the number, or nothing with the reason in `error`.
std::optional<std::string> JournalCalibration(const TRecordPlace &place,
                                              const TCalibrationCertificate &certificate, std::string &error);
// A certificate issued again: a new number whose line says which number it replaces.
std::optional<std::string> JournalReissue(const TRecordPlace &place,
                                          const TCalibrationCertificate &certificate, std::string &error);
// After the PDF is written: a line (kind "pdf") with its path and SHA-256.
bool JournalPdf(const TRecordPlace &place, const std::string &number, const std::filesystem::path &pdf,
                std::string &error);
