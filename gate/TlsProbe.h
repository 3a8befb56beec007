#pragma once

#include "gate/GateConfig.h"

#include <chrono>
#include <string>

// Why a TLS connection to the broker fails, found by a handshake of its own with the session's
// settings: the client library reports only that it failed. Empty when the connection, the
// handshake and the check of the broker's certificate and name all pass. Takes at most about
// twice the bound (the connection, then the handshake).
std::string ProbeTls(const TBrokerConfig &broker, std::chrono::seconds bound);
