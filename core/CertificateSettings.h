#pragma once

#include "core/Settings.h"

#include <cstdint>
#include <string>

// What the calibration certificate keeps in the settings file, in a section of its own
// ("Kalibrační protokol"): the tag of the module at each bus address ("Označení 3"), and what
// the certificate keeps for the station (the laboratory, the tolerance, the test points ...).
inline constexpr const char *CertificateSection = "Kalibrační protokol";

std::string ModuleTagOf(const SettingsFiles &files, std::uint8_t moduleAddress);
// Keeps every other key of the file; false when it cannot be written.
bool SaveModuleTag(const SettingsFiles &files, std::uint8_t moduleAddress, const std::string &tag);

// A key of the certificate's section, "" when unset.
std::string CertificateSetting(const SettingsFiles &files, const std::string &key);
