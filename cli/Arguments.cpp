/*
 * Splits command-line words into plain words and named options, without knowing which command they
 * are for. ParseArguments decides by name alone whether an option is a flag, takes a value or is
 * unknown, and a command can then narrow the result with OptionNotTaken. Flags are stored with an
 * empty value, so both kinds share one map, where a repeated option keeps its last value.
 */
#include "Arguments.h"

#include "calibration/CertificateFields.h"

#include <algorithm>

#include "platform/IntegerText.h"

#include <algorithm>
#include <sstream>

namespace {

const std::set<std::string> ValueOptions{"kind", "port", "speed", "parity", "ip", "udp-port", "address",
                                         "timeout", "addresses", "speeds", "answer-time", "every", "count",
                                         "csv", "to", "input", "range", "applied", "save",
                                         // the calibration certificate; its fields are the certificate's own
                                         "certificate", "certificate-fields",
                                         // the calibration journal
                                         "folder", "plot"};

bool TakesValue(const std::string &name)
{
    // Certificate fields are matched by their keys, so a field added to that list becomes an
    // option without a change to ValueOptions.
    const auto &fields = CertificateFields();
    return ValueOptions.count(name) != 0 ||
           std::any_of(fields.begin(), fields.end(),
                       [&](const TCertificateField &field) { return name == field.Key; });
}
const std::set<std::string> FlagOptions{"help",  "json", "first", "dry-run",
                                        "force", "yes",  "clear", "replace", "all-speeds"};

} // namespace

std::optional<std::string> TArguments::Value(const std::string &name) const
{
    const auto found = Options.find(name);
    if (found == Options.end())
        return std::nullopt;
    return found->second;
}

std::optional<TArguments> ParseArguments(const std::vector<std::string> &words, std::string &error)
{
    TArguments arguments;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string &word = words[i];
        if (word == "-h") {
            arguments.Options["help"] = "";
            continue;
        }
        // A bare "--" and words with a single dash, such as "-5", count as plain words; -h has
        // been handled above.
        if (word.rfind("--", 0) != 0 || word.size() == 2) {
            arguments.Words.push_back(word);
            continue;
        }
        std::string name = word.substr(2);
        std::optional<std::string> value;
        // Only the first equals sign splits: "--csv=a=b" gives csv the value "a=b".
        if (const auto equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        if (FlagOptions.count(name) != 0) {
            if (value) {
                error = "option --" + name + " takes no value";
                return std::nullopt;
            }
            arguments.Options[name] = "";
            continue;
        }
        if (!TakesValue(name)) {
            error = "unknown option --" + name;
            return std::nullopt;
        }
        if (!value) {
            if (i + 1 >= words.size()) {
                error = "option --" + name + " needs a value";
                return std::nullopt;
            }
            // The following word is taken whatever it looks like, so "--applied -5" works and
            // "--port --json" makes "--json" the port.
            value = words[++i];
        }
        arguments.Options[name] = *value;
    }
    return arguments;
}

std::optional<std::string> OptionNotTaken(const TArguments &arguments, const std::set<std::string> &taken)
{
    // The map is sorted by name, so the option returned is the first in that order, not the first
    // typed.
    for (const auto &[name, value] : arguments.Options) {
        if (taken.count(name) == 0)
            return name;
    }
    return std::nullopt;
}
