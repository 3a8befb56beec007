#pragma once

#include "gate/GateConfig.h"

#include <chrono>
#include <string>

// Why a connection to the broker fails, found by a connection of its own with the session's
// settings, and with TLS a handshake and the check of the broker's certificate and name: the
// client library reports only that it failed. Empty when all of it passes. Takes at most about
// twice the bound (the connection, then the handshake).
std::string ProbeBroker(const TBrokerConfig &broker, std::chrono::seconds bound);
