// kvgate: publishes the live values, status and link health of the modules on one or more
// buses to an MQTT broker. The gateway process keeps the gateway's own status on the broker
// (its last will says offline when it dies) and runs one process per bus, each with its own
// link and broker session, because the driver binding is one per process.

#include "gate/BusGateway.h"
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
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Loads and checks the configuration, then takes one of three roles: a check that prints a
// summary, the gateway, or a bus process that the gateway started with --bus. RunGateway owns the
// map of running bus processes and the times at which each bus may start, and calls RunInForce.
// The loop there starts the buses that are due, collects ended ones and serves reloads, until a
// stop, a failure or a change to [Gateway] or [Broker] ends it. Signal handlers only set flags
// that the loop polls. A bus process gets the configuration text through memory and loads it by
// the same steps.
extern char **environ;

namespace {

using Steady = std::chrono::steady_clock;
constexpr const char *DefaultConfigFile = "/etc/ostracfg/kvgate.conf";
// Waited after a bus process ends and after one could not be started, so that a bus that fails at
// once does not make the gateway spawn without pause.
constexpr std::chrono::seconds BusRestartPause{5};
// Shared by all the buses that one StopBuses call ends, not granted to each.
constexpr std::chrono::seconds StopBound{5};

namespace Exit {
constexpr int Success = 0;
constexpr int Failure = 1;
constexpr int Configuration = 2;
constexpr int Usage = 64;
} // namespace Exit

std::atomic<bool> StopRequested{false};
std::atomic<bool> ReloadRequested{false};

// A signal handler may do very little, so it only stores a flag; the work happens in the loop that
// reads it.
void RequestStop(int)
{
    StopRequested = true;
}

void RequestReload(int)
{
    ReloadRequested = true;
}

// SIGHUP reads the configuration again in the gateway process; a bus process leaves it to it.
void HandleSignals(bool gateway)
{
    // The flags stay zero, without SA_RESTART, so a signal makes a blocking call return with EINTR
    // instead of resuming it.
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    action.sa_handler = gateway ? RequestReload : SIG_IGN;
    sigaction(SIGHUP, &action, nullptr);
    // Writing to a connection the other side has closed then fails with EPIPE instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);
}

void PrintHelp()
{
    // --bus and --metrics-fd are not listed, as StartBus adds them for the processes it spawns.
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
    std::string Bus;    // set in a bus process
    pid_t Parent = 0;   // the gateway process that started the bus process
    int MetricsFd = -1; // of a bus process: where its metrics go
};

std::optional<TOptions> ParseOptions(int argc, char **argv)
{
    TOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Moves i on to the option's value, so the loop continues behind it; nothing when the
        // command line ends first.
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
        } else if (word == "--bus") {
            // Takes two words, in the order StartBus writes them: "--bus hall 4711" is the bus
            // hall, started by process 4711.
            const auto bus = value();
            const auto parent = value();
            if (!bus || !parent)
                return std::nullopt;
            options.Bus = *bus;
            options.Parent = static_cast<pid_t>(std::atoi(parent->c_str()));
        } else if (word == "--metrics-fd") {
            const auto fd = value();
            if (!fd)
                return std::nullopt;
            options.MetricsFd = std::atoi(fd->c_str());
        } else {
            std::cerr << "kvgate: unknown option " << word << " (see kvgate --help)\n";
            return std::nullopt;
        }
    }
    return options;
}

// The topic root kv and the name house give kv/house; the gateway's status is then on
// kv/house/status.
std::string GatewayRoot(const TGateConfig &config)
{
    return config.TopicRoot + "/" + config.Name;
}

// What the sessions of the gateway and of the buses have in common. The caller still has to set
// the client id and, where the session needs them, the will topic and the subscriptions.
TMqttSettings SessionSettings(const TGateConfig &config, const std::string &password)
{
    TMqttSettings settings;
    settings.Broker = config.Broker;
    settings.Password = password;
    settings.BufferSize = config.BufferSize;
    return settings;
}

// An empty string means that no password file is configured, and nothing means that reading it
// failed. The two cannot be confused, because ReadSecretFile refuses a file without a password.
std::optional<std::string> Password(const TGateConfig &config, std::string &error)
{
    if (config.Broker.PasswordFile.empty())
        return std::string();
    return ReadSecretFile(config.Broker.PasswordFile, error);
}

int RunBus(const TGateConfig &config, const TOptions &options, const std::string &password)
{
    // A bus process ends with its gateway, whatever way the gateway ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A gateway that died before the prctl call sends no signal any more. The process then has
    // another parent than the one named with --bus, and ends here.
    if (getppid() != options.Parent)
        return Exit::Failure;
    const auto bus = std::find_if(config.Buses.begin(), config.Buses.end(),
                                  [&](const TBusConfig &b) { return b.Name == options.Bus; });
    if (bus == config.Buses.end()) {
        std::cerr << "kvgate: the configuration has no bus " << options.Bus << "\n";
        return Exit::Configuration;
    }
    // Declared before the sessions, whose callbacks refer to it: locals are destroyed in reverse
    // order, so the gateway outlives both.
    TBusGateway gateway(config, *bus);
    gateway.SendMetricsTo(options.MetricsFd);
    TMqttSettings settings = SessionSettings(config, password);
    // An MQTT broker drops the older connection when a second one comes with the same client id,
    // so each session needs its own: with the id kvgate and the bus hall, the gateway uses kvgate,
    // the values kvgate-hall and the sets kvgate-hall-cmd.
    settings.ClientId = config.Broker.ClientId + "-" + bus->Name;
    settings.WillTopic = gateway.Root() + "/status";
    if (config.HomeAssistant)
        settings.Subscriptions = {BusDiscoveryFilter(config, *bus)};
    TMqttSession session(settings,
                         [&gateway](TMqttSession &, const std::string &topic, std::string_view payload,
                                    bool) { gateway.KeptDiscovery().Arrived(topic, !payload.empty()); });
    // The sets come through a session of their own that the broker does not keep, so that no
    // set waits on the broker for a bus that is away; the values keep their kept session.
    TMqttSettings commandSettings = SessionSettings(config, password);
    commandSettings.ClientId = settings.ClientId + "-cmd";
    commandSettings.CleanSession = true;
    commandSettings.Subscriptions = {gateway.SetTopics()};
    TMqttSession commands(
        commandSettings, [&gateway](TMqttSession &through, const std::string &topic, std::string_view payload,
                                    bool retained) { gateway.Arrived(through, topic, payload, retained); });
    // Both sessions are checked before Run, so a bus does not start with values but no way to
    // receive sets.
    for (const TMqttSession *made : {&session, &commands}) {
        if (!made->Usable()) {
            std::cerr << "kvgate: bus " << bus->Name << ": " << made->CreateError() << "\n";
            return Exit::Failure;
        }
    }
    const int code = gateway.Run(session, commands, StopRequested);
    commands.Close("", std::chrono::seconds(1));
    session.Close("offline", std::chrono::seconds(2));
    return code;
}

// A copy of the configuration in force, in memory: a bus process started later reads what the
// gateway runs, whatever the file holds by then (a reload the check refused, for one).
int ConfigCopy(const std::string &text)
{
    const int fd = memfd_create("kvgate.conf", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    std::size_t written = 0;
    // A write may take only part of the text, so the rest is written from where it stopped. On
    // failure the descriptor is closed here; on success the caller owns it.
    while (written < text.size()) {
        const ssize_t size = write(fd, text.data() + written, text.size() - written);
        if (size <= 0) {
            close(fd);
            return -1;
        }
        written += static_cast<std::size_t>(size);
    }
    return fd;
}

// metricsFd: the bus's end of its metrics socket pair, which it keeps under the same number; -1:
// no metrics.
pid_t StartBus(const std::string &configText, const std::string &bus, int metricsFd)
{
    // A failure here gives 0, as does a failed spawn below; 0 is no child's process id, so callers
    // test for a value above 0.
    const int configFd = ConfigCopy(configText);
    if (configFd < 0)
        return 0;
    const std::string parent = std::to_string(getpid());
    // The bus process opens the path anew and so reads from the beginning, although writing the
    // copy left this descriptor's offset at its end.
    std::vector<std::string> words{"kvgate", "--config", "/proc/self/fd/" + std::to_string(configFd),
                                   "--bus",  bus,        parent};
    if (metricsFd >= 0)
        words.insert(words.end(), {"--metrics-fd", std::to_string(metricsFd)});
    // The pointers lead into the strings of words, so words must not change from here until the
    // spawn. The list has to end with a null pointer.
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A dup2 onto itself clears close-on-exec for the bus process alone.
    posix_spawn_file_actions_adddup2(&actions, configFd, configFd);
    if (metricsFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, metricsFd, metricsFd);
    pid_t pid = 0;
    // /proc/self/exe is the program that is running, so the buses run the same program as the
    // gateway even if the installed file was replaced meanwhile.
    const int failed = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The bus process has its own descriptor by now, and the copy in memory lasts until the last
    // one is closed.
    close(configFd);
    return failed != 0 ? 0 : pid;
}

// Ends the bus processes that which names: asked to stop, then killed after the bound.
void StopBuses(std::map<std::string, pid_t> &running, const std::function<bool(const std::string &)> &which)
{
    // Every chosen bus is asked to stop before any is waited for, so three buses that hang take
    // about 5 s together, not 15. Taking them out of running also keeps RunInForce from seeing
    // their end as a failure and scheduling a restart.
    std::map<std::string, pid_t> stopping;
    for (auto it = running.begin(); it != running.end();) {
        if (!which(it->first)) {
            ++it;
            continue;
        }
        kill(it->second, SIGTERM);
        stopping.insert(*it);
        it = running.erase(it);
    }
    const auto end = Steady::now() + StopBound;
    while (!stopping.empty() && Steady::now() < end) {
        // WNOHANG returns 0 while the process still runs; the process id itself means that it has
        // ended and was collected, so it needs no kill.
        for (auto it = stopping.begin(); it != stopping.end();)
            it = waitpid(it->second, nullptr, WNOHANG) == it->second ? stopping.erase(it) : std::next(it);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const auto &[name, pid] : stopping) {
        // SIGKILL cannot be caught or ignored, so the wait without a bound that follows comes to
        // an end, and no zombie is left.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// The configuration as the gateway runs it: its text, what it says, the broker's password.
struct TInForce {
    // Kept as read: PlanReload compares its sections with the new file's, and StartBus hands it to
    // each bus process.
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
    // The reason from the parser gets the file's name in front here; the one from
    // ReadGateConfigText above is passed on as it is.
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
        // Password can fail only when a password file is configured, so its line is looked up only
        // for a configuration that names one.
        error = file + ": line " + std::to_string(loaded.Config.Broker.Lines.at("password file")) +
                ": password file " + error;
        return std::nullopt;
    }
    loaded.Password = *password;
    return loaded;
}

// For the reload message: a and b become "a, b", and an empty list becomes "none".
std::string Names(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "none" : text;
}

// The gateway's own session and endpoint for one configuration; gives true when a reload changed
// [Gateway] or [Broker], which the caller runs afresh.
bool RunInForce(TInForce &inForce, const TOptions &options, std::map<std::string, pid_t> &running,
                std::map<std::string, Steady::time_point> &restartAt, int &code)
{
    const TGateConfig &config = inForce.Config; // a reload replaces what it refers to
    // Built once for this call. The client id, the broker and the will topic cannot follow a
    // reload within it, which is why a change to [Gateway] or [Broker] has to leave the loop and
    // call RunInForce again.
    TMqttSettings settings = SessionSettings(config, inForce.Password);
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
        std::cerr << "kvgate: " << session.CreateError() << "\n";
        code = Exit::Failure;
        return false;
    }
    std::uint64_t discoveredAt = 0; // the connection the gateway's own device was announced on
    // Declared after session because its callback refers to it: the hub is destroyed first.
    std::unique_ptr<TMetricsHub> metrics;
    if (config.Metrics) {
        metrics = std::make_unique<TMetricsHub>(*config.Metrics, [&session] { return session.Connects(); });
        if (!metrics->Listening()) {
            std::cerr << "kvgate: " << metrics->Error() << "\n";
            code = Exit::Failure;
            return false;
        }
        const std::string &host = config.Metrics->Host;
        if (host.rfind("127.", 0) != 0 && host != "::1")
            std::cerr << "kvgate: the metrics endpoint listens on " << host << ":" << config.Metrics->Port
                      << ", beyond the loopback" << std::endl;
    }
    bool again = false;
    while (!StopRequested && !again) {
        const auto now = Steady::now();
        session.Service(now);
        for (const std::string &failure : session.TakeFailures())
            std::cerr << "kvgate: " << failure << std::endl;
        // Connects() differs from the remembered value after each new connection, so the device is
        // announced once per connection and again after a reconnect.
        if (config.HomeAssistant && session.Connected() && session.Connects() != discoveredAt) {
            discoveredAt = session.Connects();
            const TDiscoveryMessage own = GatewayDiscovery(config, settings.WillTopic, KV_PROGRAM_VERSION);
            session.Publish(own.Topic, own.Payload, true);
        }
        // An MQTT broker removes a kept message when an empty one is published to its topic with
        // the retain flag.
        for (const std::string &topic :
             kept.TakeUnwanted([&](const std::string &found) { return !OfRemovedBus(config, found); }, false))
            session.Publish(topic, "", true);
        // restartAt keeps an entry for every configured bus, also while it runs; the test of
        // running is what prevents a second process for the same bus.
        for (auto &[name, at] : restartAt) {
            if (running.count(name) != 0 || now < at)
                continue;
            // Opened anew for each start. Started is told the outcome in either case, so the hub
            // also learns of a bus that did not come up.
            const int metricsFd = metrics ? metrics->OpenFor(name) : -1;
            const pid_t pid = StartBus(inForce.Text, name, metricsFd);
            if (metrics)
                metrics->Started(name, metricsFd, pid > 0);
            if (pid > 0)
                running[name] = pid;
            else
                at = now + BusRestartPause;
        }
        int status = 0;
        pid_t ended = 0;
        // Collects every child that has ended since the last round. Any end counts, even exit 0: a
        // bus that the gateway did not stop itself is started again after the pause.
        while ((ended = waitpid(-1, &status, WNOHANG)) > 0) {
            for (auto it = running.begin(); it != running.end(); ++it) {
                if (it->second != ended)
                    continue;
                std::cerr << "kvgate: bus " << it->first << " ended ("
                          << (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                                : "signal " + std::to_string(WTERMSIG(status)))
                          << "); restarting it in " << BusRestartPause.count() << " s" << std::endl;
                restartAt[it->first] = Steady::now() + BusRestartPause;
                if (metrics)
                    metrics->Ended(it->first);
                running.erase(it);
                // Erasing has made the iterator invalid, so the search must end here; a process id
                // belongs to one bus only.
                break;
            }
        }
        // Reads and clears the flag in one step and before loading, so a SIGHUP that arrives
        // during the load is served in the next round. Several that arrive before this line lead
        // to one reload.
        if (ReloadRequested.exchange(false)) {
            std::string error;
            auto fresh = LoadInForce(options.ConfigFile, error);
            if (!fresh) {
                std::cerr << "kvgate: reload refused, the configuration in force stays: " << error
                          << std::endl;
            } else {
                // Has to run before inForce is replaced below, as config and inForce.Text are
                // still the old state here.
                const TReloadPlan plan = PlanReload(config, inForce.Text, fresh->Config, fresh->Text);
                std::cerr << "kvgate: reload: "
                          << (plan.Everything ? "[Gateway] or [Broker] changed, every bus restarts; " : "")
                          << "restarting " << Names(plan.Restart) << ", starting " << Names(plan.Start)
                          << ", stopping " << Names(plan.Stop) << std::endl;
                const auto listed = [](const std::vector<std::string> &list, const std::string &name) {
                    return std::find(list.begin(), list.end(), name) != list.end();
                };
                // The old processes are gone before the new ones are scheduled, so two processes
                // of one bus never run side by side with the same client ids.
                StopBuses(running, [&](const std::string &name) {
                    return plan.Everything || listed(plan.Stop, name) || listed(plan.Restart, name);
                });
                for (const std::string &name : plan.Stop) {
                    // Without this, the loop above would start the removed bus again as soon as it
                    // is no longer in running.
                    restartAt.erase(name);
                    if (metrics)
                        metrics->Ended(name);
                }
                for (const auto &list : {plan.Restart, plan.Start})
                    for (const std::string &name : list) {
                        // Due at once: the next round starts these buses without the restart
                        // pause, and replaces any pause still left from an earlier failure.
                        restartAt[name] = Steady::now();
                        if (metrics)
                            metrics->Ended(name);
                    }
                // From here on config shows the new configuration, which the test for topics of
                // removed buses below needs.
                inForce = std::move(*fresh);
                again = plan.Everything;
                for (const std::string &topic : kept.TakeUnwanted(
                         [&](const std::string &found) { return !OfRemovedBus(config, found); }, true))
                    session.Publish(topic, "", true);
            }
        }
        if (metrics)
            metrics->Receive();
        // Sets the pace of the whole loop: a stop, a reload or an ended bus is noticed about a
        // tenth of a second later at most, unless a step of the round takes longer.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (again)
        StopBuses(running, [](const std::string &) { return true; });
    session.Close("offline", std::chrono::seconds(2));
    return again;
}

// Holds what has to outlast a single RunInForce call: the configuration, which a reload replaces
// in place, and the two maps of buses. All buses are due at once, so the first round starts them.
int RunGateway(TInForce inForce, const TOptions &options)
{
    std::map<std::string, pid_t> running;
    std::map<std::string, Steady::time_point> restartAt;
    for (const TBusConfig &bus : inForce.Config.Buses)
        restartAt[bus.Name] = Steady::now();
    int code = Exit::Success;
    // True means that a reload changed what the session is built from, so the next call builds the
    // session and the metrics endpoint anew.
    while (RunInForce(inForce, options, running, restartAt, code)) {
    }
    // Reached after a stop request, and also when the gateway's session or its metrics endpoint
    // could not be set up; code tells the two apart.
    StopBuses(running, [](const std::string &) { return true; });
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    const auto options = ParseOptions(argc, argv);
    if (!options)
        return Exit::Usage;
    std::string error;
    // Done in every role. A bus process reads the gateway's copy through its --config path, but
    // checks the named files and reads the password file itself.
    auto inForce = LoadInForce(options->ConfigFile, error);
    if (!inForce) {
        std::cerr << "kvgate: " << error << "\n";
        return Exit::Configuration;
    }
    const TGateConfig &config = inForce->Config;
    // The checks have all passed in LoadInForce by now; only the summary is left, and no session
    // or process is started.
    if (options->Check) {
        std::string brokers;
        for (const TBrokerAddress &server : config.Broker.Servers())
            brokers += (brokers.empty() ? "" : ", ") + server.Host + ":" + std::to_string(server.Port);
        std::cout << "kvgate: " << options->ConfigFile << ": gateway " << config.Name << ", "
                  << config.Buses.size() << " buses, broker " << brokers
                  << (config.Broker.UsesTls() ? " with TLS" : " without TLS") << "\n";
        return Exit::Success;
    }
    HandleSignals(options->Bus.empty());
    if (!options->Bus.empty())
        return RunBus(config, *options, inForce->Password);
    // config refers into the object that is moved away here, so it must not be used after this
    // line.
    return RunGateway(std::move(*inForce), *options);
}
