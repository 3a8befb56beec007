#pragma once

#include "calibration/CalibrationReport.h"

#include <QString>

// The calibration report as a one-page A4 PDF: the title, the report's rows and the record's
// bytes where they were written. False when the file cannot be written.
bool WriteCalibrationReportPdf(const QString &path, const TCalibrationReport &report, char decimalSeparator);
