// kvgate against the same links polled bare, side by side in one run: B kvsim processes over
// UDP with M modules each, every analog input noisy so that every value read is a change;
// first each bus polled bare by the analog monitor's tick (one process per bus, as kvgate runs
// them) at the period, then kvgate with the same period and no deadband into a mosquitto broker on
// loopback, counted by a subscriber in this program. Then the broker is stopped for a while
// and kvgate's memory watched. Every phase is bounded in time. With --silent N kvgate is also
// told of N modules that kvsim does not have, after the M that answer: what silent modules cost
// the others.
//
//   kv_gateway_run [--buses B] [--modules M] [--silent N] [--seconds S] [--away S] [--period MS]
//                  [--wire-baud BD] [--timeout MS] [--warm-up S] [--kvgate PATH] [--plant 1] [--flood N]
//   kv_gateway_run --dead-link S
//
// --plant 1 turns Home Assistant discovery and the metrics endpoint on, and scrapes the endpoint
// once a second while kvgate is counted.
// With --flood, N sets of the outputs of module 1 of every bus are sent, evenly over the kvgate
// side's seconds, and their results counted. --dead-link runs a bus whose link cannot open
// instead, with a set waiting at all times for S seconds: the bus process's CPU, then its memory
// around sets of 4 MiB.
//
// Run outside the test suite: it takes as long as it is told to.

#include "bench/KvsimProcess.h"
#include "link/LinkBinding.h"
#include "module/AnalogMonitorTick.h"
#include "module/DriverInitBlock.h"
#include "tests/support/FreeLoopbackPort.h"
#include "tests/support/LoopbackHttpGet.h"
#include "tests/support/ProcessTable.h"

#include <MQTTAsync.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct TRunOptions {
    int Buses = 4;
    int Modules = 8;
    int Seconds = 20;
    int AwaySeconds = 20;
    int PeriodMs = 10; // of every module's analog tick, on both sides
    int WireBaud = 0;  // kvsim answers as a serial bus behind the converter would; 0: at once
    int Silent = 0;    // modules kvgate asks for that never answer
    int TimeoutMs = 1000;
    int WarmUpSeconds = 3; // before kvgate is counted: its modules identified, settings read
    bool Plant = false;
    std::string Kvgate; // another build of kvgate, to compare; the one beside this program if empty
    int Flood = 0;      // sets of the outputs per bus over the kvgate side
};

pid_t Spawn(std::vector<std::string> words, const std::string &output = "/dev/null")
{
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    pid_t pid = 0;
    posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

std::vector<std::string> KvsimArguments(int modules, int wireBaud)
{
    std::vector<std::string> arguments{"--transport", "udp"};
    if (wireBaud != 0)
        arguments.insert(arguments.end(), {"--wire-time", "--wire-baud", std::to_string(wireBaud)});
    for (int m = 1; m <= modules; ++m) {
        arguments.insert(arguments.end(), {"--module", "KV-430:" + std::to_string(m)});
        for (int n = 0; n < 8; ++n)
            arguments.insert(arguments.end(),
                             {"--ain-noise", std::to_string(n) + "=" + std::to_string(n + 1) + ",0.5"});
    }
    return arguments;
}

// One bus polled bare in a process of its own: every module's tick in turn, a round every
// period or back to back when a round takes longer, as kvgate polls.
long long PollBare(int udpPort, int modules, std::chrono::seconds length, std::chrono::milliseconds period)
{
    TData data;
    SetDataDefaults(&data);
    data.InterfaceKind = ikLanConverter;
    if (LinkOpen(ikLanConverter, data.LinkHandle, LanInitBlock("127.0.0.1", udpPort, 1000, 4)) != 0)
        return -1;
    data.Connected = true;
    data.ModuleName = "KV-430   v.1.05";
    std::vector<TAnalogMonitorState> states(static_cast<std::size_t>(modules));
    for (int m = 0; m < modules; ++m)
        states[m].ModuleAddress = static_cast<std::uint8_t>(m + 1);
    for (auto &state : states) // the ranges, as kvgate reads them before it counts
        AnalogMonitorTick(&data, state, '.', {});
    long long values = 0;
    const auto end = Clock::now() + length;
    auto due = Clock::now();
    while (Clock::now() < end) {
        std::this_thread::sleep_until(due);
        for (auto &state : states) {
            const TAnalogTickResult result = AnalogMonitorTick(&data, state, '.', {});
            if (result.Outcome == TAnalogTickOutcome::Completed)
                values += result.InputCount;
        }
        due = std::max(due + period, Clock::now());
    }
    LinkClose(ikLanConverter, data.LinkHandle);
    return values;
}

// Milliseconds since the epoch of "2027-01-02T21:22:41.216+01:00".
std::optional<long long> EpochMs(const std::string &text)
{
    std::tm time{};
    int ms = 0, offsetHours = 0, offsetMinutes = 0;
    char sign = '+';
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%d%c%d:%d", &time.tm_year, &time.tm_mon, &time.tm_mday,
                    &time.tm_hour, &time.tm_min, &time.tm_sec, &ms, &sign, &offsetHours,
                    &offsetMinutes) != 10)
        return std::nullopt;
    time.tm_year -= 1900;
    time.tm_mon -= 1;
    const long long offset = (offsetHours * 60 + offsetMinutes) * 60 * (sign == '-' ? -1 : 1);
    return (static_cast<long long>(timegm(&time)) - offset) * 1000 + ms;
}

long long NowEpochMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Counts the analog values the broker hands out, with the time from reading to arrival.
struct TSubscriber {
    std::atomic<long long> Values{0};
    std::atomic<long long> Results{0};
    std::atomic<long long> Written{0};
    std::atomic<bool> Measuring{false};
    std::mutex Mutex;
    std::vector<long long> LatenciesMs;

    static int Arrived(void *context, char *topic, int, MQTTAsync_message *message)
    {
        auto &self = *static_cast<TSubscriber *>(context);
        const std::string payload(static_cast<const char *>(message->payload),
                                  static_cast<std::size_t>(message->payloadlen));
        const long long arrived = NowEpochMs();
        if (std::strstr(topic, "/dout/result") != nullptr) {
            ++self.Results;
            self.Written += payload.find("\"written\": true") != std::string::npos;
        }
        if (self.Measuring && std::strstr(topic, "/ain/") != nullptr) {
            ++self.Values;
            const auto at = payload.find("\"t\": \"");
            if (at != std::string::npos)
                if (const auto read = EpochMs(payload.substr(at + 6))) {
                    const std::lock_guard lock(self.Mutex);
                    self.LatenciesMs.push_back(arrived - *read);
                }
        }
        MQTTAsync_freeMessage(&message);
        MQTTAsync_free(topic);
        return 1;
    }
};

struct TUsage {
    double CpuSeconds = 0;
    long RssKiB = 0;
};

// The gateway process and its bus processes.
TUsage UsageOf(pid_t gateway)
{
    TUsage usage;
    const long ticks = sysconf(_SC_CLK_TCK);
    for (const TProcessEntry &process : ProcessTable()) {
        if (process.Pid != gateway && process.Parent != gateway)
            continue;
        usage.CpuSeconds += static_cast<double>(process.CpuTicks) / static_cast<double>(ticks);
        std::ifstream status("/proc/" + std::to_string(process.Pid) + "/status");
        for (std::string item; std::getline(status, item);)
            if (item.rfind("VmRSS:", 0) == 0)
                usage.RssKiB += std::stol(item.substr(6));
    }
    return usage;
}

pid_t StartBroker(const std::string &folder, int port)
{
    // The broker's queue for the subscriber must not be what limits the run.
    std::ofstream(folder + "/mosquitto.conf") << "listener " << port << " 127.0.0.1\nallow_anonymous true\n"
                                              << "max_queued_messages 0\nmax_inflight_messages 0\n";
    const pid_t pid =
        Spawn({"/usr/sbin/mosquitto", "-c", folder + "/mosquitto.conf"}, folder + "/mosquitto.log");
    std::this_thread::sleep_for(500ms);
    return pid;
}

long long Percentile(std::vector<long long> values, double fraction)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// Samples taken once a second: ten of them, evenly spread, first and last included.
void PrintSamples(const char *what, const std::vector<long> &samples)
{
    std::printf("%s (KiB, at s):", what);
    for (int k = 0; k <= 10 && !samples.empty(); ++k) {
        const std::size_t at = (samples.size() - 1) * static_cast<std::size_t>(k) / 10;
        std::printf(" %ld@%zu", samples[at], at + 1);
    }
    std::printf("\n");
}

void SendSet(MQTTAsync client, const std::string &topic, std::string word)
{
    MQTTAsync_message message = MQTTAsync_message_initializer;
    message.payload = word.data();
    message.payloadlen = static_cast<int>(word.size());
    message.qos = 1;
    MQTTAsync_sendMessage(client, topic.c_str(), &message, nullptr);
}

int RunDeadLink(const std::string &folder, const std::string &bin, int seconds)
{
    const int brokerPort = FreeLoopbackPort(SOCK_STREAM);
    const pid_t broker = StartBroker(folder, brokerPort);
    // No device backs COM255.
    std::ofstream(folder + "/kvgate.conf")
        << "[Gateway]\nname = bench\n[Broker]\nhost = 127.0.0.1\ntls = off\nport = " << brokerPort
        << "\n[Bus dead]\nkind = com\nport = 255\nmodules = 1\ndout writes = 1\n";
    MQTTAsync client = nullptr;
    MQTTAsync_create(&client, ("tcp://127.0.0.1:" + std::to_string(brokerPort)).c_str(), "kv-gateway-run",
                     MQTTCLIENT_PERSISTENCE_NONE, nullptr);
    MQTTAsync_connectOptions connect = MQTTAsync_connectOptions_initializer;
    MQTTAsync_connect(client, &connect);
    for (int i = 0; i < 50 && !MQTTAsync_isConnected(client); ++i)
        std::this_thread::sleep_for(100ms);
    const pid_t gateway =
        Spawn({bin + "/kvgate", "--config", folder + "/kvgate.conf"}, folder + "/kvgate.log");
    std::this_thread::sleep_for(3s);
    pid_t bus = 0;
    for (const TProcessEntry &process : ProcessTable())
        if (process.Parent == gateway)
            bus = process.Pid;
    const std::string topic = "kv/bench/dead/1/dout/set";
    const TUsage before = UsageOf(bus);
    const auto start = Clock::now();
    // A set every 100 ms: one always waits, each replaced by the next.
    for (int k = 1; k <= seconds * 10; ++k) {
        std::this_thread::sleep_until(start + 100ms * k);
        SendSet(client, topic, std::to_string(k));
    }
    const TUsage after = UsageOf(bus);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("dead link, a set every 100 ms: bus process CPU %.3f s in %.1f s (%.2f %% of a core)\n",
                after.CpuSeconds - before.CpuSeconds, elapsed,
                100.0 * (after.CpuSeconds - before.CpuSeconds) / elapsed);
    std::vector<long> rss{UsageOf(bus).RssKiB};
    for (int k = 1; k <= 60; ++k) {
        SendSet(client, topic, std::string(4 << 20, '1'));
        std::this_thread::sleep_for(100ms);
        if (k == 16 || k == 60) {
            std::this_thread::sleep_for(2s);
            rss.push_back(UsageOf(bus).RssKiB);
        }
    }
    std::printf("bus process RSS: %ld KiB before, %ld after 16 sets of 4 MiB, %ld after 60\n", rss[0], rss[1],
                rss[2]);
    Stop(gateway);
    MQTTAsync_destroy(&client);
    Stop(broker);
    return bus != 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    TRunOptions options;
    int deadLinkSeconds = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--kvgate") {
            options.Kvgate = argv[i + 1];
            continue;
        }
        const int value = std::atoi(argv[i + 1]);
        if (option == "--buses")
            options.Buses = value;
        else if (option == "--modules")
            options.Modules = value;
        else if (option == "--seconds")
            options.Seconds = value;
        else if (option == "--away")
            options.AwaySeconds = value;
        else if (option == "--period")
            options.PeriodMs = value;
        else if (option == "--wire-baud")
            options.WireBaud = value;
        else if (option == "--silent")
            options.Silent = value;
        else if (option == "--timeout")
            options.TimeoutMs = value;
        else if (option == "--warm-up")
            options.WarmUpSeconds = value;
        else if (option == "--plant")
            options.Plant = value != 0;
        else if (option == "--flood")
            options.Flood = value;
        else if (option == "--dead-link")
            deadLinkSeconds = value;
    }
    if (options.Kvgate.empty())
        options.Kvgate = std::filesystem::path(argv[0]).parent_path().string() + "/kvgate";
    char folderPattern[] = "/tmp/kvgate-run-XXXXXX";
    const std::string folder = mkdtemp(folderPattern);
    const std::string bin = std::filesystem::path(argv[0]).parent_path().string();
    if (deadLinkSeconds != 0) {
        const int code = RunDeadLink(folder, bin, deadLinkSeconds);
        std::filesystem::remove_all(folder);
        return code;
    }

    std::vector<std::unique_ptr<KvsimProcess>> buses;
    std::vector<int> ports;
    for (int b = 0; b < options.Buses; ++b) {
        buses.push_back(std::make_unique<KvsimProcess>(KvsimArguments(options.Modules, options.WireBaud)));
        const auto ready = buses.back()->ReadyLine();
        if (!ready) {
            std::fprintf(stderr, "kvsim did not start\n");
            return 1;
        }
        ports.push_back(std::stoi(*ready));
    }

    // Bare: one process per bus, all at once, each writing its count into a pipe.
    const auto length = std::chrono::seconds(options.Seconds);
    std::vector<std::pair<pid_t, int>> bare;
    for (const int port : ports) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return 1;
        const pid_t pid = fork();
        if (pid == 0) {
            close(pipeFds[0]);
            const long long values =
                PollBare(port, options.Modules, length, std::chrono::milliseconds(options.PeriodMs));
            if (write(pipeFds[1], &values, sizeof values) != sizeof values)
                _exit(1);
            _exit(0);
        }
        close(pipeFds[1]);
        bare.emplace_back(pid, pipeFds[0]);
    }
    long long bareValues = 0;
    double bareCpu = 0;
    for (const auto &[pid, fd] : bare) {
        long long values = 0;
        if (read(fd, &values, sizeof values) == sizeof values && values > 0)
            bareValues += values;
        close(fd);
        rusage usage{};
        wait4(pid, nullptr, 0, &usage);
        bareCpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    const double bareRate = static_cast<double>(bareValues) / options.Seconds;

    const int brokerPort = FreeLoopbackPort(SOCK_STREAM);
    const int metricsPort = FreeLoopbackPort(SOCK_STREAM);
    pid_t broker = StartBroker(folder, brokerPort);
    {
        std::ofstream config(folder + "/kvgate.conf");
        config << "[Gateway]\nname = bench\nmax age = 60\nlink period = 10\nbuffer size = 10000\n";
        if (options.Plant)
            config << "home assistant = yes\nmetrics = " << metricsPort << "\n";
        config << "[Broker]\nhost = 127.0.0.1\ntls = off\nport = " << brokerPort << "\n";
        for (int b = 0; b < options.Buses; ++b)
            config << "[Bus b" << b << "]\nkind = lan\nip = 127.0.0.1\ntimeout = " << options.TimeoutMs
                   << "\nudp port = " << ports[b] << "\nmodules = 1-" << options.Modules + options.Silent
                   << "\nain period = " << options.PeriodMs << "\ndout writes = 1\n";
    }
    TSubscriber subscriber;
    MQTTAsync client = nullptr;
    MQTTAsync_create(&client, ("tcp://127.0.0.1:" + std::to_string(brokerPort)).c_str(), "kv-gateway-run",
                     MQTTCLIENT_PERSISTENCE_NONE, nullptr);
    MQTTAsync_setCallbacks(client, &subscriber, nullptr, TSubscriber::Arrived, nullptr);
    MQTTAsync_connectOptions connect = MQTTAsync_connectOptions_initializer;
    MQTTAsync_connect(client, &connect);
    for (int i = 0; i < 50 && !MQTTAsync_isConnected(client); ++i)
        std::this_thread::sleep_for(100ms);
    // QoS 0 to the subscriber: it counts what the broker got, without acknowledging each.
    MQTTAsync_subscribe(client, "kv/bench/#", 0, nullptr);

    const pid_t gateway =
        Spawn({options.Kvgate, "--config", folder + "/kvgate.conf"}, folder + "/kvgate.log");
    std::this_thread::sleep_for(std::chrono::seconds(options.WarmUpSeconds));
    const TUsage before = UsageOf(gateway);
    subscriber.Measuring = true;
    std::vector<long> rss;
    const auto end = Clock::now() + length;
    std::size_t scraped = 0;
    // The sets go out from a thread of their own, a few every millisecond, as a client would.
    std::thread flood([&] {
        const auto start = Clock::now();
        for (int k = 1; k <= options.Flood; ++k) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(length) * k / options.Flood);
            for (int b = 0; b < options.Buses; ++b)
                SendSet(client, "kv/bench/b" + std::to_string(b) + "/1/dout/set", std::to_string(k));
        }
    });
    while (Clock::now() < end) {
        std::this_thread::sleep_for(1s);
        if (options.Plant)
            scraped += LoopbackHttpGet(metricsPort, "/metrics").size();
        rss.push_back(UsageOf(gateway).RssKiB);
    }
    flood.join();
    subscriber.Measuring = false;
    const TUsage after = UsageOf(gateway);
    const long long gateValues = subscriber.Values;
    const double gateRate = static_cast<double>(gateValues) / options.Seconds;
    std::vector<long long> latencies;
    {
        const std::lock_guard lock(subscriber.Mutex);
        latencies = subscriber.LatenciesMs;
    }

    std::printf("buses %d x modules %d (+%d silent for kvgate), period %d ms, wire %d Bd, timeout %d ms, "
                "%d s per side\n",
                options.Buses, options.Modules, options.Silent, options.PeriodMs, options.WireBaud,
                options.TimeoutMs, options.Seconds);
    std::printf("bare polling: %.0f values/s\nkvgate to subscriber: %.0f values/s\nratio: %.3f\n", bareRate,
                gateRate, gateRate / bareRate);
    std::printf("read-to-subscriber latency: p50 %lld ms, p99 %lld ms (%zu values)\n",
                Percentile(latencies, 0.5), Percentile(latencies, 0.99), latencies.size());
    std::printf("bare polling CPU: %.3f s per 1000 values\n",
                bareCpu * 1000.0 / static_cast<double>(std::max(bareValues, 1LL)));
    std::printf("kvgate CPU: %.3f s per 1000 values\n", (after.CpuSeconds - before.CpuSeconds) * 1000.0 /
                                                            static_cast<double>(std::max(gateValues, 1LL)));
    PrintSamples("kvgate RSS over the run", rss);
    if (options.Plant)
        std::printf("metrics scraped once a second: %zu bytes in all\n", scraped);
    if (options.Flood != 0) {
        std::this_thread::sleep_for(3s); // the last sets' deadline
        std::printf("sets: %lld sent, %lld results, %lld written\n",
                    static_cast<long long>(options.Flood) * options.Buses, subscriber.Results.load(),
                    subscriber.Written.load());
    }

    // The broker away: the gateway buffers at most its buffer size per bus.
    MQTTAsync_disconnectOptions disconnect = MQTTAsync_disconnectOptions_initializer;
    MQTTAsync_disconnect(client, &disconnect);
    Stop(broker);
    std::vector<long> away;
    for (int s = 0; s < options.AwaySeconds; ++s) {
        std::this_thread::sleep_for(1s);
        away.push_back(UsageOf(gateway).RssKiB);
    }
    PrintSamples("kvgate RSS with the broker away", away);

    Stop(gateway);
    MQTTAsync_destroy(&client);
    buses.clear();
    std::filesystem::remove_all(folder);
    return 0;
}
