#pragma once

#include "calibration/CalibrationReport.h"
#include "calibration/DecisionRule.h"
#include "calibration/MeasurementUncertainty.h"
#include "calibration/PointReading.h"
#include "calibration/TestPoints.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// The instrument that applied the value: what ties the calibration to a national standard.
struct TReferenceInstrument {
    std::string Name;
    std::string SerialNumber;
    std::string Certificate; // the number of its own calibration certificate
    std::string Issuer;      // who issued that certificate
    std::string DueDate;     // its own calibration expires: "2027-03-31"
    std::optional<TReferenceUncertainty> Uncertainty;
};

// What the technician enters for a certificate.
struct TCertificateDetails {
    std::string Technician;
    TReferenceInstrument Reference;
    std::string ModuleTag; // tag or serial number on the module's label
    std::string Customer;
    std::string Deviations;            // from the method; empty for none
    std::optional<double> Temperature; // °C
    std::optional<double> Humidity;    // % relative humidity
};

inline constexpr double DefaultTolerancePercent = 0.1;

// What stays the same for the station: the settings of the certificate.
struct TCertificateSettings {
    std::string Laboratory;
    std::string LaboratoryAddress;
    std::string Place; // of calibration
    std::string AuthorisedName;
    std::string AuthorisedRole;
    double TolerancePercent = DefaultTolerancePercent;
    TDecisionRule Rule = DefaultDecisionRule;
    std::vector<double> TestPoints = DefaultTestPoints;
    int Samples = DefaultPointSamples;
    double TemperatureCoefficient = 0.0; // % of span per °C
};

// "2027-03-31": a valid calendar date in ISO form.
bool IsIsoDate(const std::string &text);
// The reference's own calibration has expired: its due date lies before the day. A date that is
// not ISO is not taken for an expired one; the window refuses it on its own.
bool ReferenceOverdue(const TReferenceInstrument &reference, const std::string &today);
// The local date of the moment, "2027-01-02".
std::string IsoLocalDate(std::chrono::system_clock::time_point moment);

// The as-left of the same tag, input and range that the journal holds from before.
struct TPreviousPoint {
    double Percent = 0.0;
    double ErrorPercent = 0.0;
    double UPercent = 0.0;
};
struct TPreviousCalibration {
    std::string Number;
    std::string Time;
    std::vector<TPreviousPoint> AsLeft;
};

// One result judged: its error and uncertainty in % of span, and its verdict.
struct TPointResult {
    double ErrorPercent = 0.0;
    TUncertaintyBudget Budget;
    TVerdict Verdict = TVerdict::NotVerified;
};

struct TCalibrationCertificate {
    std::string Number;
    std::string Replaces; // the number of the certificate issued again under this one
    TCalibrationReport Report;
    TCertificateDetails Details;
    TCertificateSettings Settings;
    TTestPointResults Points;
    // After the record was written and read back: the check at the applied value.
    std::optional<TPointReading> AsLeftSpan;
    std::optional<TPreviousCalibration> Previous;
    std::chrono::system_clock::time_point IssuedAt;
    std::string Software; // "Ostracfg 1.22"

    // A named reference with its uncertainty, valid on the day of calibration.
    bool ReferenceValid() const;
    TPointResult Evaluate(const TPointReading &point) const;
    // Of every point measured after the adjustment, the check included.
    TVerdict Verdict() const;
    bool Passed() const { return Verdict() == TVerdict::Pass; }
};

// The name and version of the program that wrote the record.
std::string SoftwareIdentity();

// The certificate as the page shows it: sections of fields, and tables whose cells are UTF-8
// with the given decimal separator. Every label and every worded value has its English line
// under it.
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
// "Protokol č. 20270102-0007, strana 1 z 2 / Certificate No. 20270102-0007, page 1 of 2".
std::string CertificatePageLine(const std::string &number, int page, int pages);
// The document's title, "Protokol o kalibraci analogového vstupu č. 20270102-0007".
std::string CertificateTitle(const std::string &number);
// "VYHOVUJE": the verdict in words, in the certificate and the window alike; and in English.
std::string VerdictText(TVerdict verdict);
std::string VerdictText(const TCalibrationCertificate &certificate);
std::string EnglishVerdictText(TVerdict verdict);
std::vector<TCertificateSection> CertificateSections(const TCalibrationCertificate &certificate,
                                                     char decimalSeparator);
