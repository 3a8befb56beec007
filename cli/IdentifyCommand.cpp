/*
 * Connects to one module and prints its name, or with --json one object that adds the model and
 * version parsed from that name and the link settings in use. Options and stray words are checked
 * before connecting, so a usage mistake is reported without opening the link.
 */
#include "Commands.h"
#include "Connection.h"
#include "ExitCode.h"
#include "platform/JsonText.h"

#include "core/Settings.h"
#include "module/ModelRules.h"

#include <iostream>

namespace {

// "KV-430   v.1.05" carries the version after " v.".
std::string VersionOf(const std::string &moduleName)
{
    const auto mark = moduleName.find(" v.");
    // The 3 steps over " v." itself, so the example above gives "1.05"; a name without the mark
    // gives an empty version.
    return mark == std::string::npos ? std::string() : moduleName.substr(mark + 3);
}

} // namespace

int RunIdentify(const TArguments &arguments)
{
    std::set<std::string> taken = ConnectionOptions;
    taken.insert("json");
    // A negative result means the options are fine; zero or more is the exit code to end with.
    if (const int checked = CheckOptions("identify", arguments, taken); checked >= 0)
        return checked;
    if (!arguments.Words.empty())
        return UsageError("identify", "unexpected " + arguments.Words.front());
    TConnection connection;
    if (const int connected = ConnectWithArguments("identify", arguments, connection);
        connected != ExitCode::Success)
        return connected;
    const TData &data = connection.Data;
    if (arguments.Has("json")) {
        std::cout << "{\"name\": " << JsonString(data.ModuleName)
                  << ", \"model\": " << JsonString(ModelOf(data.ModuleName))
                  << ", \"version\": " << JsonString(VersionOf(data.ModuleName))
                  << ", \"address\": " << int{data.ModuleAddress} << ", \"speed\": " << data.BaudRate
                  << ", \"interface\": " << JsonString(std::string(InterfaceKindText(data.InterfaceKind)))
                  << "}\n";
    } else {
        std::cout << data.ModuleName << '\n';
    }
    Disconnect(connection);
    return ExitCode::Success;
}
