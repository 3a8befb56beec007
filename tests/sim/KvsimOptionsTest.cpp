/*
 * Gives argument lists to the command line parser of kvsim and checks the options that come out:
 * the defaults, settings per module, scripted inputs, the control socket's path and the refusals.
 * Parse hands the list to ParseKvsimOptions and passes the error text on to tests that ask for it.
 * One test goes a step further and builds a simulated bus from the parsed options, to see at which
 * speeds the modules answer.
 */
#include "sim/KvsimOptions.h"

#include "sim/BusSetup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace kvsim {
namespace {

// An empty result means that the command line was refused. The views in the list point to string
// literals, so they stay valid after the call.
std::optional<KvsimOptions> Parse(std::vector<std::string_view> arguments, std::string *error = nullptr)
{
    std::string message;
    auto options = ParseKvsimOptions(arguments, message);
    if (error != nullptr)
        *error = message;
    return options;
}

TEST(KvsimOptions, DefaultsToAKv430AtAddress1OverVexlink2)
{
    const auto options = Parse({});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->Kind, Transport::Vexlink2);
    // With no --module at all, one module is still made, so the bus is not empty.
    ASSERT_EQ(options->Modules.size(), 1u);
    EXPECT_EQ(options->Modules[0].Model, ModuleModel::KV430);
    EXPECT_EQ(options->Modules[0].Address, 1);
    EXPECT_FALSE(options->WireTime);
}

TEST(KvsimOptions, ModuleOptionsApplyToTheModuleGivenLast)
{
    std::string error;
    // The list mixes "--name=value" with "--name value". What follows kv-232:7 belongs to that
    // module until the next --module, and the rest to the KV-430. Options for the whole bus, such
    // as --fault, may stand among them.
    const auto options = Parse(
        {"--transport=udp", "--udp-host",    "::1",      "--udp-port",       "5000",        "--module",
         "kv-232:7",        "--ain",         "2=12.5",   "--module-version", "2.0",         "--module",
         "KV-430",          "--din",         "0x0201",   "--status",         "64",          "--ain-error",
         "7=1.01,-12",      "--faulty-cell", "0:63",     "--fault",          "delay:ms=20", "--wire-time",
         "--wire-baud",     "19200",         "--memory", "/tmp/x.mem"},
        &error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->Kind, Transport::Udp);
    EXPECT_EQ(options->UdpHost, "::1");
    EXPECT_EQ(options->UdpPort, 5000);
    ASSERT_EQ(options->Modules.size(), 2u);
    const ModuleOptions &first = options->Modules[0];
    // The model was given in lower case, "kv-232".
    EXPECT_EQ(first.Model, ModuleModel::KV232);
    EXPECT_EQ(first.Address, 7);
    EXPECT_EQ(first.Version, "2.0");
    ASSERT_EQ(first.Sources.size(), 1u);
    EXPECT_EQ(first.Sources[0], (std::pair<int, double>{2, 12.5}));
    const ModuleOptions &second = options->Modules[1];
    // No address was given after the model, so it is 1, as with the default module.
    EXPECT_EQ(second.Address, 1);
    // Bit words are read in hexadecimal with 0x and in decimal without: 0x0201 here, 64 for the
    // status.
    EXPECT_EQ(second.DigitalInputs, 0x0201u);
    EXPECT_EQ(second.StatusBits, 64u);
    ASSERT_EQ(second.AnalogErrors.size(), 1u);
    EXPECT_EQ(second.AnalogErrors[0].first, 7);
    // From "7=1.01,-12": the input stands before the equals sign, the two numbers of the pair
    // after it.
    EXPECT_EQ(second.AnalogErrors[0].second, (std::pair<double, double>{1.01, -12.0}));
    ASSERT_EQ(second.FaultyCells.size(), 1u);
    EXPECT_EQ(second.FaultyCells[0], (std::pair<std::uint8_t, std::uint8_t>{0, 63}));
    ASSERT_EQ(options->Faults.size(), 1u);
    EXPECT_EQ(options->Faults[0].Kind, FaultKind::Delay);
    EXPECT_TRUE(options->WireTime);
    EXPECT_EQ(options->WireBaud, 19200u);
    EXPECT_EQ(options->MemoryFile, std::filesystem::path("/tmp/x.mem"));
}

TEST(KvsimOptions, MemoryRepliesAreChosenPerModule)
{
    std::string error;
    const auto options =
        Parse({"--transport", "modbus", "--module", "KV-430:1", "--memory-replies", "zeros", "--module",
               "KV-230:2", "--module", "KV-432:3", "--memory-replies", "address-reads"},
              &error);
    ASSERT_TRUE(options) << error;
    ASSERT_EQ(options->Modules.size(), 3u);
    EXPECT_EQ(options->Modules[0].MemoryReplyStyle, MemoryReplies::Zeros);
    // The module in the middle names no style and gets RepeatAddress. The Zeros chosen for the
    // module before it does not carry over.
    EXPECT_EQ(options->Modules[1].MemoryReplyStyle, MemoryReplies::RepeatAddress);
    EXPECT_EQ(options->Modules[2].MemoryReplyStyle, MemoryReplies::AddressInReads);
}

TEST(KvsimOptions, ScriptsInputsAndStatusBitsOverTime)
{
    std::string error;
    const auto options =
        Parse({"--show-outputs", "--module", "KV-430", "--din-pattern", "0x1,2,0x80000000@250",
               "--din-toggle", "0x100@50", "--din-toggle", "0x200@100", "--status-raise", "0x40@2000"},
              &error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->ShowOutputs);
    const ModuleOptions &module = options->Modules.at(0);
    // One list may mix notations: "2" is decimal among hexadecimal words. The number after the @
    // is the step in milliseconds and holds for the whole pattern.
    EXPECT_EQ(module.InputPattern, (std::vector<std::uint32_t>{0x1, 0x2, 0x80000000}));
    EXPECT_EQ(module.InputStep, std::chrono::milliseconds(250));
    // A repeated --din-toggle adds an entry, in the order given, and each keeps its own period.
    ASSERT_EQ(module.InputToggles.size(), 2u);
    EXPECT_EQ(module.InputToggles[1].Bits, 0x200u);
    EXPECT_EQ(module.InputToggles[1].Period, std::chrono::milliseconds(100));
    ASSERT_EQ(module.StatusRaises.size(), 1u);
    EXPECT_EQ(module.StatusRaises[0].Bits, 0x40u);
    EXPECT_EQ(module.StatusRaises[0].Period, std::chrono::milliseconds(2000));
}

TEST(KvsimOptions, ModulesBoundToTheirSpeedAnswerOnlyAtIt)
{
    std::string error;
    const auto options =
        Parse({"--speed-bound", "--module", "KV-430:3@19200", "--module", "KV-232:77"}, &error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->SpeedBound);
    EXPECT_EQ(options->Modules[0].Address, 3);
    // The parser turns 19200 Bd into the module's speed code, 5. A module without @ keeps an empty
    // code, and the bus then uses its factory speed.
    EXPECT_EQ(options->Modules[0].SpeedCode, 5);
    EXPECT_EQ(options->Modules[1].SpeedCode, std::nullopt);

    SimulatedBus bus;
    ASSERT_TRUE(SetUpBus(*options, bus, error)) << error;
    // The module at address 3 was bound to 19200 Bd, so it stays silent at 9600 although the
    // address is right.
    EXPECT_FALSE(bus.Answers(3, 9600));
    EXPECT_TRUE(bus.Answers(77, 9600)) << "the factory speed is 9600 Bd";
    EXPECT_TRUE(bus.Answers(3, 19200));
    EXPECT_FALSE(bus.Answers(77, 19200));
    // No module has address 4, so the right speed alone gets no answer.
    EXPECT_FALSE(bus.Answers(4, 19200));
    EXPECT_TRUE(bus.Answers(77)) << "a transport without a line speed";
}

TEST(KvsimOptions, RefusesACommandLineItCannotRunWith)
{
    // Several cases sit just past a limit: address 256, port 65536 and a bit word of 33 bits.
    // Others clash with each other, such as two modules at address 3, --link with UDP, or --din
    // together with a pattern. The first --ain and the first --din-pattern fail because no module
    // stands before them.
    const std::vector<std::vector<std::string_view>> cases{
        {"--bogus"},
        {"--transport", "rs485"},
        {"--transport"},
        {"--module", "KV-431"},
        {"--module", "KV-430:256"},
        {"--module", "KV-430:3@9601"},
        {"--module", "KV-430:3@"},
        {"--module", "KV-430:3", "--module", "KV-230:3"},
        {"--ain", "0=1"},
        {"--module", "KV-230", "--ain", "4=1"},
        {"--module", "KV-230", "--ain", "0=volts"},
        {"--module", "KV-230", "--module-version", "1.2.3"},
        {"--module", "KV-230", "--faulty-cell", "0"},
        {"--module", "KV-230", "--memory-replies", "none"},
        {"--udp-port", "65536"},
        {"--fault", "sometimes"},
        {"--transport", "udp", "--link", "/tmp/x"},
        {"--din-pattern", "0x1,0x2@10"},
        {"--module", "KV-430", "--din", "1", "--din-pattern", "0x1,0x2@10"},
        {"--module", "KV-430", "--din-pattern", "0x1,,0x2@10"},
        {"--module", "KV-430", "--din-pattern", "0x1,0x2"},
        {"--module", "KV-430", "--din-pattern", "0x1@0"},
        {"--module", "KV-430", "--din-toggle", "0x1@fast"},
        {"--module", "KV-430", "--status-raise", "0x100000000@10"},
    };
    for (const auto &arguments : cases) {
        // A new text for each case, so a message left from the case before cannot pass for this
        // one.
        std::string error;
        EXPECT_FALSE(Parse(arguments, &error)) << arguments.front();
        EXPECT_FALSE(error.empty()) << arguments.front();
    }
}

TEST(KvsimOptions, TheControlSocketIsInTheUsersRuntimeFolderUnlessNamed)
{
    EXPECT_FALSE(Parse({})->ControlSocket) << "no control unless asked for";
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    // Copied, because changing the environment below may invalidate the pointer that getenv
    // returned.
    const std::string saved = runtime != nullptr ? runtime : "";
    ::setenv("XDG_RUNTIME_DIR", "/tmp", 1);
    EXPECT_EQ(Parse({"--control"})->ControlSocket, std::filesystem::path("/tmp/kvsim-control"));
    ::unsetenv("XDG_RUNTIME_DIR");
    // Without a runtime folder the path falls back to /tmp, with the user's number in the name to
    // keep users apart.
    EXPECT_EQ(Parse({"--control"})->ControlSocket,
              std::filesystem::path("/tmp/kvsim-control-" + std::to_string(::geteuid())));
    // Puts the value back for tests that run later in the same process. If the variable was not
    // set before, the unsetenv above already left it that way.
    if (runtime != nullptr)
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    EXPECT_EQ(Parse({"--control-socket", "/run/x/ctl"})->ControlSocket, std::filesystem::path("/run/x/ctl"));
    // An empty path after the equals sign is refused and does not fall back to the default one.
    EXPECT_FALSE(Parse({"--control-socket="}));
}

TEST(KvsimOptions, HelpNamesEveryOption)
{
    const std::string help = KvsimHelpText();
    // The list is kept by hand, so a new option is checked here only once it has been added.
    for (const char *option :
         {"--transport",      "--link",         "--udp-host",       "--udp-port",   "--module",
          "--module-version", "--ain",          "--ain-list",       "--ain-ramp",   "--ain-noise",
          "--ain-error",      "--din",          "--din-pattern",    "--din-toggle", "--status",
          "--status-raise",   "--show-outputs", "--faulty-cell",    "--memory",     "--fault",
          "--wire-time",      "--wire-baud",    "--memory-replies", "--control",    "--control-socket"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

} // namespace
} // namespace kvsim
