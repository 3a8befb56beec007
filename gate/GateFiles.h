#pragma once

#include "gate/GateConfig.h"

#include <optional>
#include <string>

// What the configuration names outside itself, checked before anything starts, so that the
// check and the start refuse alike what could never work: the TLS files (there, regular,
// readable; the key also readable by its owner only) and one serial device per bus (the
// driver takes its device exclusively, so a second bus on it would never open). False with
// "line N: ..." and the reason.
bool CheckGateFiles(const TGateConfig &config, std::string &error);

// The first TLS file given ("ca file", "cert file", "key file") that cannot be used, and why;
// nothing when each can.
struct TFileProblem {
    std::string Key;
    std::string Why; // the file and the reason
};
std::optional<TFileProblem> TlsFileProblem(const TBrokerConfig &broker);
