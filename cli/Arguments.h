#pragma once

#include "platform/IntegerText.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The command line split into words that are not options and "--name value", "--name=value"
// or "--flag" options, wherever they stand.
struct TArguments {
    std::vector<std::string> Words;
    std::map<std::string, std::string> Options;

    bool Has(const std::string &name) const { return Options.count(name) != 0; }
    std::optional<std::string> Value(const std::string &name) const;
};

// Nothing, with the reason, for an option not known or one that lacks its value.
std::optional<TArguments> ParseArguments(const std::vector<std::string> &words, std::string &error);

// The first option given that the command does not take, if any.
std::optional<std::string> OptionNotTaken(const TArguments &arguments, const std::set<std::string> &taken);
