#pragma once

#include "Arguments.h"

#include "core/InterfaceKinds.h"
#include "core/TData.h"
#include "module/LinkStartUp.h"

#include <string>

// The connection options (--kind, --port, --speed, --parity, --ip, --udp-port, --address,
// --timeout), each defaulting to the tool's settings file.
inline const std::set<std::string> ConnectionOptions{"kind",     "port",    "speed",   "parity", "ip",
                                                     "udp-port", "address", "timeout", "help"};

struct TConnection {
    TData Data{};
    std::int32_t TimeoutMs = 0; // the reply timeout; for the LAN converter its UDP timeout
};

// The first --kind name of each kind that has the parameter, or of every kind for None:
// "com, isa, ...".
std::string KindNames(TKindParameter parameter);

// Defaults, the settings file, then the options. False with the reason for a bad option.
bool ConnectionFromArguments(const TArguments &arguments, TConnection &connection, std::string &error);

// The start of the connection's link; the Init block refers to connection.Data.IpAddress.
TLinkStart LinkStartOf(TConnection &connection);

// The exit code of a driver's failure: module not found when the module stayed silent, a link
// error otherwise.
int ExitCodeOfLinkFailure(std::int32_t code);
// Prints the driver's code and text on standard error, after where it happened when given (such
// as "address 6"), and gives ExitCodeOfLinkFailure.
int ReportLinkFailure(std::int32_t code, const std::string &text, const std::string &where = {});

// Opens the link and identifies the module at --address; on success the connection is
// connected. Otherwise the failure is reported and its exit code returned.
int ConnectModule(TConnection &connection);
// Opens and configures the link without asking any module.
int OpenBus(TConnection &connection);
void Disconnect(TConnection &connection);
// The connection options, then ConnectModule: a bad option is the command's usage error.
int ConnectWithArguments(const std::string &command, const TArguments &arguments, TConnection &connection);
