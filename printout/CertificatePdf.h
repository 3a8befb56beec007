#pragma once

#include "calibration/CalibrationCertificate.h"

#include <QString>

#include <string>

// The calibration certificate as an A4 PDF (PDF/A-1b): title, the certificate's sections with an
// English line under every label, and on every page the number and "strana x z y". Text is laid
// out without shaping, so that a search finds "Offset" and not a ligature. Usable without a
// display: a program without a Qt application gets an offscreen one for the drawing. False,
// with the reason in `error`, when the file cannot be written.
bool WriteCertificatePdf(const std::string &path, const TCalibrationCertificate &certificate,
                         char decimalSeparator, std::string &error);

// The text with no code unit whose UTF-16 bytes hold a CR or LF, so that the document's Info
// strings carry none raw; the letters that would are written decomposed.
QString PdfStringSafe(const QString &text);
