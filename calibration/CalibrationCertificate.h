#pragma once

#include "calibration/CalibrationReport.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// The instrument that applied the value: what ties the calibration to a national standard.
struct TReferenceInstrument {
    std::string Name;
    std::string SerialNumber;
    std::string DueDate; // its own calibration expires: "2027-03-31"
    std::string Uncertainty;
};

// What the technician enters for a certificate: the same for every calibration of a run, but the
// module's tag, which belongs to the module at its bus address.
struct TCertificateDetails {
    std::string Technician;
    TReferenceInstrument Reference;
    std::string ModuleTag;          // tag or serial number on the module's label
    std::string AmbientTemperature; // °C as typed; empty when not entered
};

// "2027-03-31": a valid calendar date in ISO form.
bool IsIsoDate(const std::string &text);
// The reference's own calibration has expired: its due date lies before the day. A date that is
// not ISO is not taken for an expired one; the window refuses it on its own.
bool ReferenceOverdue(const TReferenceInstrument &reference, const std::string &today);
// The local date of the moment, "2027-01-02".
std::string IsoLocalDate(std::chrono::system_clock::time_point moment);

// The corrected value the module reported at one point, in the unit of the applied value.
struct TPointReading {
    double Nominal = 0.0;
    double Reading = 0.0;
    int Samples = 1; // averaged
};

// The error in % of the range's full scale.
double ErrorOfSpan(const TPointReading &point, std::uint8_t rangeCode);
// Within ± the tolerance, in % of span.
bool WithinTolerance(const TPointReading &point, std::uint8_t rangeCode, double tolerancePercent);

inline constexpr double DefaultTolerancePercent = 0.1;

struct TCalibrationCertificate {
    std::string Number;
    TCalibrationReport Report;
    TCertificateDetails Details;
    // Before the adjustment: the live readings at the zero and at the applied value.
    std::optional<TPointReading> AsFoundZero;
    std::optional<TPointReading> AsFoundSpan;
    // After the record was written and read back: the check at the applied value.
    std::optional<TPointReading> AsLeftSpan;
    double TolerancePercent = DefaultTolerancePercent;
    std::chrono::system_clock::time_point IssuedAt;
    std::string Software; // "Ostracfg 1.22"

    // Passed only when the check was made and lies within the tolerance.
    bool Passed() const;
};

// The name and version of the program that wrote the record.
std::string SoftwareIdentity();

// The certificate as the page shows it: sections of fields, and tables whose cells are UTF-8
// with the given decimal separator. Every label has its English line.
struct TCertificateTable {
    std::vector<TReportRow> Columns; // Label and English of each column; Value unused
    std::vector<std::vector<std::string>> Rows;
};
struct TCertificateSection {
    std::string Heading;
    std::string English;
    std::vector<TReportRow> Fields;
    std::optional<TCertificateTable> Table;
};

inline constexpr const char *CertificateEnglishTitle = "Calibration certificate of an analog input";
// "Protokol č. 20270102-0007, strana 1 z 2": the line on every page.
std::string CertificatePageLine(const std::string &number, int page, int pages);
// "Výsledek ověření: VYHOVUJE": the verdict in words, in the certificate and the window alike.
std::string VerdictText(const TCalibrationCertificate &certificate);
std::vector<TCertificateSection> CertificateSections(const TCalibrationCertificate &certificate,
                                                     char decimalSeparator);
