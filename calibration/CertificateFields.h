#pragma once

#include "calibration/CalibrationCertificate.h"

#include <functional>
#include <string>
#include <vector>

// Every field of a certificate: its key among kvctl's options and in --certificate-fields, its
// key in the certificate's section of the settings file when it is fixed for the station, and
// whether a certificate may go without it.
struct TCertificateField {
    const char *Key;
    const char *SettingsKey; // null: entered per calibration; also the name the window shows, translated
    bool Required;
};
const std::vector<TCertificateField> &CertificateFields();

// Each field's text, "" when not given.
using TFieldSource = std::function<std::string(const TCertificateField &field)>;

struct TCertificateInput {
    TCertificateDetails Details;
    TCertificateSettings Settings;
    std::vector<std::string> Missing; // keys of the required fields not given
    std::string Invalid;              // the first field that is not what it must be, with why
    std::string InvalidKey;           // that field's key
};

// A named reference needs its serial number, certificate, issuer, due date and uncertainty.
// Numbers may have a decimal point or a decimal comma.
TCertificateInput ReadCertificateFields(const TFieldSource &source);
