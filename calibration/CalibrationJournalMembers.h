#pragma once

#include "calibration/CalibrationCertificate.h"

#include <string>

// The members of the calibration journal's lines (JSON without the braces), from a certificate:
// "calibration" when the record is verified (module, tag, input, range, the points as found, the
// raw readings and constants), "results" when the certificate is issued (the points as left,
// each with its error, U and verdict, the verdict, the rule, the tolerance, the reference and
// who), and "pdf" once the document is on the disk.
// `replaces` names the certificate this one is issued again for, or is empty.
std::string CalibrationJournalMembers(const TCalibrationCertificate &certificate, const std::string &number,
                                      const std::string &replaces = {});
std::string ResultsJournalMembers(const TCalibrationCertificate &certificate);
std::string PdfJournalMembers(const std::string &number, const std::string &file, const std::string &sha256);
