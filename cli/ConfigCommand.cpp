/*
 * Carries out the config subcommand: it reads the settings bytes a module is known to have,
 * compares them with a settings file, and saves, shows or writes the differences. RunConfig
 * settles the command line, then the address list and the file, and only after that opens the
 * link. Get, set and diff work on the single module that ConnectModule identified, while clone
 * opens the bare bus and identifies each address in turn. The connection object carries the link,
 * the current address and the module's name between the steps. Functions hand exit codes upwards,
 * and a result other than Success ends the work on that module.
 */
#include "Commands.h"
#include "Connection.h"
#include "ExitCode.h"
#include "platform/JsonText.h"

#include "link/LinkErrorString.h"
#include "link/ModuleCatalogue.h"
#include "module/ConfigFile.h"
#include "module/ConfigMemory.h"
#include "module/LinkStartUp.h"
#include "module/ModelRules.h"
#include "platform/AtomicFile.h"
#include "platform/Translate.h"

#include <cstdio>
#include <ctime>
#include <iostream>

namespace {

// The Z in the format is plain text, so it is true only because the time was broken down by
// gmtime_r as UTC. The result has 20 characters, such as 2024-01-31T08:05:09Z, and fits the buffer
// with its terminator.
std::string NowIso8601()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Reads the address at the moment of the call. Clone changes ModuleAddress for each target, so a
// message names the module being handled then.
std::string AddressOf(const TData &data)
{
    return "address " + std::to_string(data.ModuleAddress);
}

// Reads every known byte; on failure the driver's code and text are reported.
int ReadKnownSettings(const TConnection &connection, TModuleConfig &config)
{
    const TData &data = connection.Data;
    // Starts from the defaults so that a field no step reads still has a defined value. After a
    // failure config is a mix of defaults and bytes already read, and callers drop it.
    config = DefaultModuleConfig();
    for (const TConfigStep &step : KnownSettingsSteps()) {
        if (const std::uint8_t code = ReadConfigByte(data, step.MemoryAddress, RecordByte(config, step)))
            return ReportLinkFailure(code, LinkErrorString(data.InterfaceKind, code), AddressOf(data));
    }
    return ExitCode::Success;
}

// The left value is what the module holds and the right one what is wanted, so a byte to be raised
// from 6 to 7 ends in "6 ->   7". The verb is empty for diff, which writes nothing. The int{}
// conversions give printf the type %d expects.
void PrintChanges(const std::vector<TConfigStep> &steps, const TModuleConfig &module,
                  const TModuleConfig &file, const char *verb)
{
    for (const TConfigStep &step : steps)
        std::printf("%s%-22s (byte %2d): %3d -> %3d\n", verb, StepFieldName(step).c_str(),
                    int{step.MemoryAddress}, int{RecordByte(module, step)}, int{RecordByte(file, step)});
}

// Only the model part of the two names counts. The module's name goes through ModuleNameForFile
// first, the file's name is used as it was loaded.
bool SameModel(const TConfigFile &file, const std::string &moduleName)
{
    return ModelOf(file.ModuleName) == ModelOf(ModuleNameForFile(moduleName));
}

// Brings one connected module to the file's settings; its own address is kept when asked to.
int Apply(TConnection &connection, const TConfigFile &file, bool keepAddress, bool dryRun, bool force)
{
    const TData &data = connection.Data;
    // The model is checked before any settings byte is read. Force skips this check alone; the
    // read-back of each byte below still applies.
    if (!force && !SameModel(file, data.ModuleName)) {
        std::cerr << "kvctl: " << AddressOf(data) << ": the file is for a " << ModelOf(file.ModuleName)
                  << ", the module is a " << ModelOf(data.ModuleName) << " (--force writes it anyway)\n";
        return ExitCode::Failure;
    }
    TModuleConfig module;
    if (const int read = ReadKnownSettings(connection, module); read != ExitCode::Success)
        return read;
    // Works on a copy, so the file's settings stay unchanged for the next module of a clone. With
    // a module at address 6 and a file holding 1, keepAddress makes the wanted address 6, and that
    // byte no longer counts as a difference. Without it, cloned modules would all be given one
    // address on the same bus.
    TModuleConfig wanted = file.Config;
    if (keepAddress)
        wanted.Address = module.Address;
    const auto steps = DifferingSteps(module, wanted);
    PrintChanges(steps, module, wanted, dryRun ? "would write " : "write ");
    // Puts the list of changes out before an error can appear on standard error, which is not
    // buffered.
    std::fflush(stdout);
    if (dryRun || steps.empty())
        return ExitCode::Success;
    const TModuleTarget target = TargetOf(data);
    for (const TConfigStep &step : steps) {
        // The first failure stops the writing, and the bytes written before it stay in the module.
        // Running the command again compares afresh and writes just what still differs. A link
        // error and a byte that reads back different are told apart, because they have different
        // exit codes.
        const TVerifiedWrite written = WriteMemoryByteVerified(target, MemoryBlock::Settings,
                                                               step.MemoryAddress, RecordByte(wanted, step));
        if (written.ErrorCode != 0)
            return ReportLinkFailure(written.ErrorCode,
                                     LinkErrorString(data.InterfaceKind, written.ErrorCode), AddressOf(data));
        if (written.Mismatch) {
            std::cerr << "kvctl: " << AddressOf(data) << ": " << Translate("kvctl", "Chyba zápisu dat.")
                      << " (" << StepFieldName(step) << ", byte " << int{step.MemoryAddress}
                      << ", read back different)\n";
            return ExitCode::VerifyMismatch;
        }
    }
    std::printf("%zu bytes written and verified\n", steps.size());
    return ExitCode::Success;
}

// One object: the identity, the date and every key as the INI file has it, bytes as numbers.
std::string ConfigJson(const TConfigFile &file)
{
    std::string json = "{\"name\": " + JsonString(file.ModuleName) +
                       ", \"model\": " + JsonString(ModelOf(file.ModuleName)) +
                       ", \"date\": " + JsonString(file.Date);
    // A mask's text is hexadecimal with 0x, which JSON has no number for, so it is quoted. The
    // other values go in as bare numbers.
    for (const TConfigKey &key : ConfigKeys(file.Config))
        json += ", " + JsonString(JsonKey(key.Key)) + ": " + (key.Mask ? JsonString(key.Text) : key.Text);
    return json + "}\n";
}

// All bytes are read before the output is touched, so a module that fails halfway leaves an
// existing file as it was.
int Get(TConnection &connection, const std::string &path, bool json)
{
    TConfigFile file{connection.Data.ModuleName, NowIso8601(), {}};
    if (const int read = ReadKnownSettings(connection, file.Config); read != ExitCode::Success)
        return read;
    std::string error;
    if (path == "-") {
        // The flush comes before the test of the stream, since a full disk or closed pipe may show
        // only when the buffer is written out.
        std::cout << (json ? ConfigJson(file) : ConfigFileText(file)) << std::flush;
        if (std::cout)
            return ExitCode::Success;
        error = "cannot write standard output";
    } else if (json ? ReplaceFileAtomically(path, ConfigJson(file)) : SaveConfigFile(path, file, error)) {
        return ExitCode::Success;
    } else if (json) {
        // ReplaceFileAtomically gives just true or false, so the reason is worded here;
        // SaveConfigFile gets error to fill in itself.
        error = "cannot write " + path;
    }
    std::cerr << "kvctl: " << error << '\n';
    return ExitCode::Failure;
}

int Diff(TConnection &connection, const TConfigFile &file)
{
    TModuleConfig module;
    if (const int read = ReadKnownSettings(connection, module); read != ExitCode::Success)
        return read;
    // A different model makes the result Differ even when no byte differs, and the bytes are still
    // compared and listed.
    const bool sameModel = SameModel(file, connection.Data.ModuleName);
    if (!sameModel)
        std::printf("model: module %s, file %s\n", ModelOf(connection.Data.ModuleName).c_str(),
                    ModelOf(file.ModuleName).c_str());
    const auto steps = DifferingSteps(module, file.Config);
    PrintChanges(steps, module, file.Config, "");
    return sameModel && steps.empty() ? ExitCode::Success : ExitCode::Differ;
}

// diff(1)'s convention, which scripts test: 0 the same, 1 different, 2 whatever kept the answer.
int DiffExit(int result)
{
    // A link error (3) or a silent module (5) becomes 2. Failure and Differ are both 1, so a plain
    // Failure passed in here would read as "different"; the link functions used by diff return 3
    // or 5 instead.
    return result == ExitCode::Success || result == ExitCode::Differ ? result : ExitCode::DiffTrouble;
}

int Clone(TConnection &connection, const TConfigFile &file, const std::vector<int> &targets, bool dryRun,
          bool force)
{
    // Opens the link without asking for the module at --address, which need not exist when the
    // targets are given by --to.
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
            const int failed =
                ReportLinkFailure(identity.ErrorCode, identity.Text, AddressOf(connection.Data));
            // Keeps the first failure and goes on with the remaining addresses. If address 1
            // succeeds, 2 is silent (5) and 3 reads back different (4), the exit code is 5.
            result = result == ExitCode::Success ? failed : result;
            continue;
        }
        // Apply compares this name with the file's model, so it must be the current module's and
        // not the one before it.
        connection.Data.ModuleName = identity.ModuleName;
        std::printf("%s\n", identity.ModuleName.c_str());
        std::fflush(stdout);
        const int applied = Apply(connection, file, true, dryRun, force);
        std::printf("address %d: %s\n", address, applied == ExitCode::Success ? "done" : "not done");
        std::fflush(stdout);
        result = result == ExitCode::Success ? applied : result;
    }
    Disconnect(connection);
    return result;
}

} // namespace

int RunConfig(const TArguments &arguments)
{
    std::set<std::string> taken = ConnectionOptions;
    taken.insert({"dry-run", "force", "to", "json"});
    // Zero is a finished --help, so the test is for 0 and above; only -1 goes on.
    if (const int checked = CheckOptions("config", arguments, taken); checked >= 0)
        return checked;
    const auto &words = arguments.Words;
    if (words.size() != 2)
        return UsageError("config", words.empty() ? "config needs get, set, diff or clone and a FILE"
                                                  : "config " + words[0] + " needs one FILE");
    const std::string &action = words[0];
    if (action != "get" && action != "set" && action != "diff" && action != "clone")
        return UsageError("config", "unknown action " + action);
    // True in both wrong cases: clone without --to, and --to with another action. The list can
    // therefore be read further down without asking again whether it was given.
    if ((action == "clone") != arguments.Has("to"))
        return UsageError("config", action == "clone" ? "clone needs --to LIST" : "--to belongs to clone");
    if ((action == "get" || action == "diff") && (arguments.Has("dry-run") || arguments.Has("force")))
        return UsageError("config", "--dry-run and --force belong to set and clone");
    if (action != "get" && arguments.Has("json"))
        return UsageError("config", "--json belongs to get");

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
            // Diff needs its own code here, as Failure would tell a script that the settings
            // differ.
            return action == "diff" ? ExitCode::DiffTrouble : ExitCode::Failure;
        }
    }
    if (action == "clone")
        return Clone(connection, *file, *targets, arguments.Has("dry-run"), arguments.Has("force"));

    if (const int connected = ConnectModule(connection); connected != ExitCode::Success)
        return action == "diff" ? DiffExit(connected) : connected;
    int result = ExitCode::Success;
    if (action == "get")
        result = Get(connection, words[1], arguments.Has("json"));
    else if (action == "diff")
        result = DiffExit(Diff(connection, *file));
    else
        result = Apply(connection, *file, false, arguments.Has("dry-run"), arguments.Has("force"));
    Disconnect(connection);
    return result;
}
