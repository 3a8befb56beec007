#pragma once

#include "Arguments.h"

#include <string>

// Each subcommand takes the command line after its name and gives the exit code.
int RunIdentify(const TArguments &arguments);
int RunScan(const TArguments &arguments);
int RunConfig(const TArguments &arguments);
int RunRead(const TArguments &arguments);
int RunWrite(const TArguments &arguments);
int RunCalibrate(const TArguments &arguments);
int RunJournal(const TArguments &arguments);

// The help of a subcommand ("" for the program's own), or nothing for an unknown name.
const char *HelpText(const std::string &command);

// Prints the message and the way to the help on standard error; gives the usage exit code.
int UsageError(const std::string &command, const std::string &message);
// Checks --help and the options a command takes: -1 to go on, otherwise the exit code.
int CheckOptions(const std::string &command, const TArguments &arguments, const std::set<std::string> &taken);
