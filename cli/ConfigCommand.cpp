#include "Commands.h"
#include "Connection.h"
#include "ExitCode.h"

#include "module/ConfigFile.h"
#include "module/ConfigMemory.h"
#include "module/LinkStartUp.h"
#include "module/ModelRules.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>

namespace {

const TTransferUi QuietTransfer{[](const std::string &) {}, [] {}};

std::string NowIso8601()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Reads every known byte; on failure the driver's text is reported.
int ReadKnownSettings(const TConnection &connection, TModuleConfig &config)
{
    config = DefaultModuleConfig();
    std::string status;
    const TTransferUi ui{[&](const std::string &text) { status = text; }, [] {}};
    const auto steps = KnownSettingsSteps();
    if (ReadConfiguration(&connection.Data, steps, config, ui) != TTransferOutcome::Completed) {
        std::cerr << "kvctl: address " << int{connection.Data.ModuleAddress} << ":" << status << '\n';
        return ExitCode::LinkError;
    }
    return ExitCode::Success;
}

void PrintChanges(const std::vector<TConfigStep> &steps, const TModuleConfig &module,
                  const TModuleConfig &file, const char *verb)
{
    for (const TConfigStep &step : steps)
        std::printf("%s%-22s (byte %2d): %3d -> %3d\n", verb, StepFieldName(step).c_str(),
                    int{step.MemoryAddress}, int{RecordByte(module, step)}, int{RecordByte(file, step)});
}

bool SameModel(const std::string &a, const std::string &b)
{
    return ModelOf(a) == ModelOf(b);
}

// Brings one connected module to the file's settings; its own address is kept when asked to.
int Apply(TConnection &connection, const TConfigFile &file, bool keepAddress, bool dryRun, bool force)
{
    const TData &data = connection.Data;
    if (!force && !SameModel(file.ModuleName, data.ModuleName)) {
        std::cerr << "kvctl: address " << int{data.ModuleAddress} << ": the file is for a "
                  << ModelOf(file.ModuleName) << ", the module is a " << ModelOf(data.ModuleName)
                  << " (--force writes it anyway)\n";
        return ExitCode::Failure;
    }
    TModuleConfig module;
    if (const int read = ReadKnownSettings(connection, module); read != ExitCode::Success)
        return read;
    TModuleConfig wanted = file.Config;
    if (keepAddress)
        wanted.Address = module.Address;
    const auto steps = DifferingSteps(module, wanted);
    PrintChanges(steps, module, wanted, dryRun ? "would write " : "write ");
    if (dryRun || steps.empty())
        return ExitCode::Success;
    std::string status;
    const TTransferUi ui{[&](const std::string &text) { status = text; }, [] {}};
    switch (WriteConfiguration(&data, steps, wanted, ui)) {
    case TTransferOutcome::Completed:
        std::printf("%zu bytes written and verified\n", steps.size());
        return ExitCode::Success;
    case TTransferOutcome::Mismatch:
        std::cerr << "kvctl: address " << int{data.ModuleAddress} << ":" << status << '\n';
        return ExitCode::VerifyMismatch;
    default:
        std::cerr << "kvctl: address " << int{data.ModuleAddress} << ":" << status << '\n';
        return ExitCode::LinkError;
    }
}

int Get(TConnection &connection, const std::string &path)
{
    TConfigFile file{connection.Data.ModuleName, NowIso8601(), {}};
    if (const int read = ReadKnownSettings(connection, file.Config); read != ExitCode::Success)
        return read;
    std::string error;
    if (!SaveConfigFile(path, file, error)) {
        std::cerr << "kvctl: " << error << '\n';
        return ExitCode::Failure;
    }
    return ExitCode::Success;
}

int Diff(TConnection &connection, const TConfigFile &file)
{
    TModuleConfig module;
    if (const int read = ReadKnownSettings(connection, module); read != ExitCode::Success)
        return read;
    if (!SameModel(file.ModuleName, connection.Data.ModuleName))
        std::printf("model: module %s, file %s\n", ModelOf(connection.Data.ModuleName).c_str(),
                    ModelOf(file.ModuleName).c_str());
    PrintChanges(DifferingSteps(module, file.Config), module, file.Config, "");
    return ExitCode::Success;
}

int Clone(TConnection &connection, const TConfigFile &file, const std::vector<int> &targets, bool dryRun,
          bool force)
{
    if (const int opened = OpenBus(connection); opened != ExitCode::Success)
        return opened;
    int result = ExitCode::Success;
    for (const int address : targets) {
        connection.Data.ModuleAddress = static_cast<std::uint8_t>(address);
        std::printf("address %d: ", address);
        const TIdentity identity = IdentifyModule(TargetOf(connection.Data));
        if (identity.ErrorCode != 0) {
            std::printf("not done\n");
            std::fflush(stdout);
            const int failed = ReportLinkFailure(identity.ErrorCode, identity.Text);
            result = result == ExitCode::Success ? failed : result;
            continue;
        }
        connection.Data.ModuleName = identity.ModuleName;
        std::printf("%s\n", identity.ModuleName.c_str());
        std::fflush(stdout);
        const int applied = Apply(connection, file, true, dryRun, force);
        std::printf("address %d: %s\n", address, applied == ExitCode::Success ? "done" : "not done");
        result = result == ExitCode::Success ? applied : result;
    }
    Disconnect(connection);
    return result;
}

} // namespace

int RunConfig(const TArguments &arguments)
{
    std::set<std::string> taken = ConnectionOptions;
    taken.insert({"dry-run", "force", "to"});
    if (const int checked = CheckOptions("config", arguments, taken); checked >= 0)
        return checked;
    const auto &words = arguments.Words;
    if (words.size() != 2)
        return UsageError("config", words.empty() ? "config needs get, set, diff or clone and a FILE"
                                                  : "config " + words[0] + " needs one FILE");
    const std::string &action = words[0];
    if (action != "get" && action != "set" && action != "diff" && action != "clone")
        return UsageError("config", "unknown action " + action);
    if ((action == "clone") != arguments.Has("to"))
        return UsageError("config", action == "clone" ? "clone needs --to LIST" : "--to belongs to clone");
    if ((action == "get" || action == "diff") && (arguments.Has("dry-run") || arguments.Has("force")))
        return UsageError("config", "--dry-run and --force belong to set and clone");

    TConnection connection;
    std::string error;
    if (!ConnectionFromArguments(arguments, connection, error))
        return UsageError("config", error);
    std::optional<std::vector<int>> targets;
    if (action == "clone") {
        targets = ParseNumberList(*arguments.Value("to"), 0, 255);
        if (!targets)
            return UsageError("config", "--to: a list of bus addresses 0..255 such as 1,2,5-9");
    }
    std::optional<TConfigFile> file;
    if (action != "get") {
        // A broken file stops everything before the link is even opened.
        file = LoadConfigFile(words[1], error);
        if (!file) {
            std::cerr << "kvctl: " << error << '\n';
            return ExitCode::Failure;
        }
    }
    if (action == "clone")
        return Clone(connection, *file, *targets, arguments.Has("dry-run"), arguments.Has("force"));

    if (const int connected = ConnectModule(connection); connected != ExitCode::Success)
        return connected;
    int result = ExitCode::Success;
    if (action == "get")
        result = Get(connection, words[1]);
    else if (action == "diff")
        result = Diff(connection, *file);
    else
        result = Apply(connection, *file, false, arguments.Has("dry-run"), arguments.Has("force"));
    Disconnect(connection);
    return result;
}
