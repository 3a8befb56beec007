// kvgate: publishes the live values, status and link health of the modules on one or more
// buses to an MQTT broker. The main thread keeps the gateway's own status on the broker (its
// last will says offline when it dies), the signals and the reload; each bus runs on a thread
// of its own with its own link and broker sessions, so that a silent bus delays only itself.

#include "gate/BusGateway.h"
#include "gate/BusThreads.h"
#include "gate/GateConfig.h"
#include "gate/GateFiles.h"
#include "gate/HomeAssistantDiscovery.h"
#include "gate/MetricsHub.h"
#include "gate/MqttSession.h"
#include "gate/Reload.h"
#include "gate/SecretFile.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
constexpr const char *DefaultConfigFile = "/etc/ostracfg/kvgate.conf";
constexpr std::chrono::seconds BusRestartPause{5};
constexpr std::chrono::milliseconds MainPause{100};

namespace Exit {
constexpr int Success = 0;
constexpr int Failure = 1;
constexpr int Configuration = 2;
constexpr int Usage = 64;
} // namespace Exit

// The signals the main thread takes in its loop; blocked in every thread, which inherit the mask
// from it, so that none lands on a bus thread waiting for its module.
sigset_t GatewaySignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&signals, signal);
    return signals;
}

void BlockSignals()
{
    const sigset_t signals = GatewaySignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

// Waits up to the pause for a signal: SIGHUP asks for a reload, SIGTERM and SIGINT for the end.
void AwaitSignal(bool &stop, bool &reload)
{
    const sigset_t signals = GatewaySignals();
    const timespec pause{0, std::chrono::nanoseconds(MainPause).count()};
    const int signal = sigtimedwait(&signals, nullptr, &pause);
    if (signal == SIGHUP)
        reload = true;
    else if (signal == SIGTERM || signal == SIGINT)
        stop = true;
}

void PrintHelp()
{
    std::cout << "Usage: kvgate [--config FILE] [--check]\n"
                 "Publishes the modules' live values, status and link health to an MQTT broker.\n"
                 "\n"
                 "  --config FILE  the configuration (default "
              << DefaultConfigFile
              << ")\n"
                 "  --check        checks the configuration, the files it names and the password file,\n"
                 "                 then exits\n"
                 "  --version      the program's version\n"
                 "\n"
                 "Exit codes: 0 done, 1 failure while running, 2 a bad configuration, 64 a bad option.\n"
                 "See kvgate(1) and /usr/share/doc/ostracfg/kvgate.md.\n";
}

struct TOptions {
    std::string ConfigFile = DefaultConfigFile;
    bool Check = false;
};

std::optional<TOptions> ParseOptions(int argc, char **argv)
{
    TOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        if (word == "--help" || word == "-h") {
            PrintHelp();
            std::exit(Exit::Success);
        } else if (word == "--version") {
            std::cout << "kvgate " << KV_PROGRAM_VERSION << "\n";
            std::exit(Exit::Success);
        } else if (word == "--check") {
            options.Check = true;
        } else if (word == "--config") {
            const auto file = value();
            if (!file)
                return std::nullopt;
            options.ConfigFile = *file;
        } else {
            std::cerr << "kvgate: unknown option " << word << " (see kvgate --help)\n";
            return std::nullopt;
        }
    }
    return options;
}

std::string GatewayRoot(const TGateConfig &config)
{
    return config.TopicRoot + "/" + config.Name;
}

TMqttSettings SessionSettings(const TGateConfig &config, const std::string &password)
{
    TMqttSettings settings;
    settings.Broker = config.Broker;
    settings.Password = password;
    settings.BufferSize = config.BufferSize;
    return settings;
}

std::optional<std::string> Password(const TGateConfig &config, std::string &error)
{
    if (config.Broker.PasswordFile.empty())
        return std::string();
    return ReadSecretFile(config.Broker.PasswordFile, error);
}

// The configuration as the gateway runs it: its text, what it says, the broker's password.
struct TInForce {
    std::string Text;
    TGateConfig Config;
    std::string Password;
};

// The file read and checked as the start does; nothing, with the reason and its line, when the
// start would refuse it.
std::optional<TInForce> LoadInForce(const std::string &file, std::string &error)
{
    TInForce loaded;
    const auto text = ReadGateConfigText(file, error);
    if (!text)
        return std::nullopt;
    loaded.Text = *text;
    auto config = ParseGateConfig(loaded.Text, error);
    if (!config) {
        error = file + ": " + error;
        return std::nullopt;
    }
    loaded.Config = std::move(*config);
    // The start refuses what the check refuses.
    if (!CheckGateFiles(loaded.Config, error)) {
        error = file + ": " + error;
        return std::nullopt;
    }
    const auto password = Password(loaded.Config, error);
    if (!password) {
        error = file + ": line " + std::to_string(loaded.Config.Broker.Lines.at("password file")) +
                ": password file " + error;
        return std::nullopt;
    }
    loaded.Password = *password;
    return loaded;
}

std::string Names(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "none" : text;
}

// One write: the bus threads log too.
void Log(const std::string &text)
{
    std::cerr << "kvgate: " + text + "\n" << std::flush;
}

// One run of a bus on its thread, until stop: its two broker sessions and its loop.
int RunBus(const TInForce &inForce, const std::string &name, const std::atomic<bool> &stop,
           TMetricsHub *metrics)
{
    const TGateConfig &config = inForce.Config;
    const auto bus = std::find_if(config.Buses.begin(), config.Buses.end(),
                                  [&](const TBusConfig &b) { return b.Name == name; });
    if (bus == config.Buses.end()) {
        Log("the configuration has no bus " + name);
        return Exit::Configuration;
    }
    TBusGateway gateway(config, *bus);
    if (metrics)
        gateway.SendMetricsTo(
            [metrics, name](std::string samples) { metrics->Take(name, std::move(samples)); });
    TMqttSettings settings = SessionSettings(config, inForce.Password);
    settings.ClientId = config.Broker.ClientId + "-" + bus->Name;
    settings.WillTopic = gateway.Root() + "/status";
    if (config.HomeAssistant)
        settings.Subscriptions = {BusDiscoveryFilter(config, *bus)};
    TMqttSession session(settings,
                         [&gateway](TMqttSession &, const std::string &topic, std::string_view payload,
                                    bool) { gateway.KeptDiscovery().Arrived(topic, !payload.empty()); });
    // The sets come through a session of their own that the broker does not keep, so that no
    // set waits on the broker for a bus that is away; the values keep their kept session.
    TMqttSettings commandSettings = SessionSettings(config, inForce.Password);
    commandSettings.ClientId = settings.ClientId + "-cmd";
    commandSettings.CleanSession = true;
    commandSettings.Subscriptions = {gateway.SetTopics()};
    TMqttSession commands(
        commandSettings, [&gateway](TMqttSession &through, const std::string &topic, std::string_view payload,
                                    bool retained) { gateway.Arrived(through, topic, payload, retained); });
    for (const TMqttSession *made : {&session, &commands}) {
        if (!made->Usable()) {
            Log("bus " + bus->Name + ": " + made->CreateError());
            return Exit::Failure;
        }
    }
    const int code = gateway.Run(session, commands, stop);
    commands.Close("", std::chrono::seconds(1));
    session.Close("offline", std::chrono::seconds(2));
    return code;
}

const auto Every = [](const std::string &) { return true; };

// The gateway's own session and endpoint for one configuration, the bus threads beside it;
// gives true when a reload changed [Gateway] or [Broker], which the caller runs afresh.
bool RunInForce(std::shared_ptr<const TInForce> &inForce, const TOptions &options, TBusThreads &buses,
                TMetricsHub *&metricsOut, int &code)
{
    const std::shared_ptr<const TInForce> made = inForce; // what the session and the endpoint are made of
    const TGateConfig &config = made->Config;
    TMqttSettings settings = SessionSettings(config, inForce->Password);
    settings.ClientId = config.Broker.ClientId;
    settings.WillTopic = GatewayRoot(config) + "/status";
    // With Home Assistant: every config message kept on the broker comes back, so that those of
    // a bus the configuration no longer has are removed.
    TKeptDiscovery kept;
    if (config.HomeAssistant)
        settings.Subscriptions = {GatewayDiscoveryFilter(config)};
    TMqttSession session(settings, [&kept](TMqttSession &, const std::string &topic, std::string_view payload,
                                           bool) { kept.Arrived(topic, !payload.empty()); });
    if (!session.Usable()) {
        Log(session.CreateError());
        code = Exit::Failure;
        return false;
    }
    std::uint64_t discoveredAt = 0; // the connection the gateway's own device was announced on
    std::unique_ptr<TMetricsHub> metrics;
    if (config.Metrics) {
        metrics = std::make_unique<TMetricsHub>(*config.Metrics, [&session] { return session.Connects(); });
        if (!metrics->Listening()) {
            Log(metrics->Error());
            code = Exit::Failure;
            return false;
        }
        const std::string &host = config.Metrics->Host;
        if (host.rfind("127.", 0) != 0 && host != "::1")
            Log("the metrics endpoint listens on " + host + ":" + std::to_string(config.Metrics->Port) +
                ", beyond the loopback");
    }
    metricsOut = metrics.get();
    // What a reload refers to from here on is the configuration in force, whichever it is.
    const auto removed = [&](const std::string &found) { return !OfRemovedBus(inForce->Config, found); };
    bool stop = false;
    bool again = false;
    while (!stop && !again) {
        const auto now = Steady::now();
        session.Service(now);
        for (const std::string &failure : session.TakeFailures())
            Log(failure);
        if (config.HomeAssistant && session.Connected() && session.Connects() != discoveredAt) {
            discoveredAt = session.Connects();
            const TDiscoveryMessage own =
                GatewayDiscovery(inForce->Config, settings.WillTopic, KV_PROGRAM_VERSION);
            session.Publish(own.Topic, own.Payload, true);
        }
        for (const std::string &topic : kept.TakeUnwanted(removed, false))
            session.Publish(topic, "", true);
        buses.Service(now);
        bool reload = false;
        AwaitSignal(stop, reload);
        if (!reload)
            continue;
        std::string error;
        auto fresh = LoadInForce(options.ConfigFile, error);
        if (!fresh) {
            Log("reload refused, the configuration in force stays: " + error);
            continue;
        }
        const TReloadPlan plan = PlanReload(inForce->Config, inForce->Text, fresh->Config, fresh->Text);
        Log(std::string("reload: ") +
            (plan.Everything ? "[Gateway] or [Broker] changed, every bus restarts; " : "") + "restarting " +
            Names(plan.Restart) + ", starting " + Names(plan.Start) + ", stopping " + Names(plan.Stop));
        const auto listed = [](const std::vector<std::string> &list, const std::string &name) {
            return std::find(list.begin(), list.end(), name) != list.end();
        };
        for (const std::string &name : plan.Stop)
            buses.Forget(name);
        buses.Stop([&](const std::string &name) {
            return plan.Everything || listed(plan.Stop, name) || listed(plan.Restart, name);
        });
        for (const auto &list : {plan.Restart, plan.Start})
            for (const std::string &name : list)
                buses.StartAt(name, Steady::now());
        inForce = std::make_shared<const TInForce>(std::move(*fresh));
        again = plan.Everything;
        for (const std::string &topic : kept.TakeUnwanted(removed, true))
            session.Publish(topic, "", true);
    }
    // The buses wind down while the gateway's session says its last; none outlives the endpoint.
    buses.AskToStop(Every);
    session.Close("offline", std::chrono::seconds(2));
    buses.Stop(Every);
    metricsOut = nullptr;
    return again;
}

int RunGateway(TInForce first, const TOptions &options)
{
    auto inForce = std::make_shared<const TInForce>(std::move(first));
    TMetricsHub *metrics = nullptr;
    // Each start of a bus takes the configuration in force then, and keeps it for its run.
    TBusThreads buses(
        [&](const std::string &name) -> TBusThreads::TRun {
            return [held = inForce, name, metrics](const std::atomic<bool> &stop) {
                return RunBus(*held, name, stop, metrics);
            };
        },
        BusRestartPause, Log,
        [&](const std::string &name, bool running) {
            if (metrics && running)
                metrics->Started(name);
            else if (metrics)
                metrics->Ended(name);
        });
    for (const TBusConfig &bus : inForce->Config.Buses)
        buses.StartAt(bus.Name, Steady::now());
    int code = Exit::Success;
    while (RunInForce(inForce, options, buses, metrics, code)) {
    }
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    const auto options = ParseOptions(argc, argv);
    if (!options)
        return Exit::Usage;
    std::string error;
    auto inForce = LoadInForce(options->ConfigFile, error);
    if (!inForce) {
        std::cerr << "kvgate: " << error << "\n";
        return Exit::Configuration;
    }
    const TGateConfig &config = inForce->Config;
    if (options->Check) {
        std::string brokers;
        for (const TBrokerAddress &server : config.Broker.Servers())
            brokers += (brokers.empty() ? "" : ", ") + server.Host + ":" + std::to_string(server.Port);
        std::cout << "kvgate: " << options->ConfigFile << ": gateway " << config.Name << ", "
                  << config.Buses.size() << " buses, broker " << brokers
                  << (config.Broker.UsesTls() ? " with TLS" : " without TLS") << "\n";
        return Exit::Success;
    }
    BlockSignals();
    return RunGateway(std::move(*inForce), *options);
}
