/*
 * Runs the gateway under test against real processes: a mosquitto broker, the kvsim simulator and
 * command-line MQTT clients, all on the loopback interface with their files in one folder. The
 * order of calls counts, as StartModules supplies the port that WriteConfig puts into the
 * configuration, and the subscriber has to listen before the gateway publishes. Messages come back
 * as lines of the subscriber's output; Await takes the one it wants and keeps the others in Seen
 * for later calls. StopAll resets the shared state for a further run in the same test.
 */
#include "tests/gate/KvgateFixture.h"

#include "tests/support/FreeLoopbackPort.h"
#include "tests/support/ProcessTable.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using kvsim::test::ChildProcess;
using namespace std::chrono_literals;

// The port is chosen once per fixture, so a broker that is stopped and started again returns where
// the gateway expects it.
KvgateTest::KvgateTest() : BrokerPort(FreeLoopbackPort()) {}

void KvgateTest::StartBroker(bool persistent, const std::string &extra)
{
    std::ofstream config(File("mosquitto.conf"));
    config << "listener " << BrokerPort << " 127.0.0.1\nallow_anonymous true\n" << extra;
    // Started as root the broker would run as its own user, who cannot write the store here.
    if (persistent)
        config << "persistence true\npersistence_location " << Folder.Path().string() << "/\nuser root\n";
    config.close();
    Broker = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/sbin/mosquitto", "-c", File("mosquitto.conf")});
    for (int i = 0; i < 100 && !LoopbackAccepts(BrokerPort); ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(LoopbackAccepts(BrokerPort));
}

void KvgateTest::StopBroker()
{
    // SIGTERM lets mosquitto save its store on exit, which a persistent restart reads again.
    Broker->Signal(SIGTERM);
    Broker->Wait(5s);
}

void KvgateTest::StartModules(const std::vector<std::string> &arguments)
{
    std::vector<std::string> command{KVSIM_PATH, "--transport", "udp", "--show-outputs"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Modules = std::make_unique<ChildProcess>(command);
    const auto port = Modules->ReadLine(5s);
    ASSERT_TRUE(port);
    ModulesPort = *port;
}

void KvgateTest::Subscribe(const std::vector<std::string> &topics)
{
    // The fixed client id with -c makes the session persistent, and with QoS 1 the broker keeps
    // messages for this client while it is disconnected.
    std::vector<std::string> command{
        "/usr/bin/mosquitto_sub", "-h", "127.0.0.1", "-p", std::to_string(BrokerPort), "-q", "1", "-c", "-i",
        "kvgate-test-subscriber", "-v"};
    for (const std::string &topic : topics)
        command.insert(command.end(), {"-t", topic});
    Subscriber = std::make_unique<ChildProcess>(command);
    // Nothing reports that the subscription is in place, so a short wait stands in for it.
    std::this_thread::sleep_for(300ms);
}

std::string KvgateTest::WriteConfig(const std::string &busKeys, const std::string &brokerKeys,
                                    const std::string &gatewayKeys)
{
    const std::string file = File("kvgate.conf");
    // Each group of keys lands in its own section. busKeys stand last, so they may also open
    // further bus sections.
    std::ofstream(file) << "[Gateway]\nname = t\nfailed ticks = 2\nlink period = 1\n"
                        << gatewayKeys << "[Broker]\n"
                        << brokerKeys << "host = 127.0.0.1\ntls = off\nport = " << BrokerPort
                        << MoreBrokerPorts
                        << "\n[Bus lan]\nkind = lan\nip = 127.0.0.1\ntimeout = " << BusTimeoutMs
                        << "\nudp port = " << ModulesPort << "\n"
                        << busKeys;
    return file;
}

std::vector<std::string> KvgateTest::Retained(const std::string &filter)
{
    // -W 1 ends the reader after a second, so the lines are collected from a finished process.
    ChildProcess reader(std::vector<std::string>{"/usr/bin/mosquitto_sub", "-h", "127.0.0.1", "-p",
                                                 std::to_string(BrokerPort), "-v", "--retained-only", "-W",
                                                 "1", "-t", filter});
    reader.Wait(5s);
    std::vector<std::string> lines;
    while (const auto line = reader.ReadLine(100ms))
        lines.push_back(*line);
    return lines;
}

void KvgateTest::StartGateway(const std::string &busKeys, const std::string &gatewayKeys)
{
    Gateway = std::make_unique<ChildProcess>(
        std::vector<std::string>{KVGATE_PATH, "--config", WriteConfig(busKeys, "", gatewayKeys)});
}

void KvgateTest::Publish(const std::string &topic, const std::string &payload, bool retained)
{
    std::vector<std::string> command{"/usr/bin/mosquitto_pub",
                                     "-h",
                                     "127.0.0.1",
                                     "-p",
                                     std::to_string(BrokerPort),
                                     "-q",
                                     "1",
                                     "-t",
                                     topic,
                                     "-m",
                                     payload};
    if (retained)
        command.push_back("-r");
    ChildProcess(command).Wait(5s);
}

void KvgateTest::PublishLines(const std::string &topic, const std::string &file)
{
    // mosquitto_pub -l sends each line of its input as one message; the shell is there for the
    // redirection. topic and file enter the command unquoted, so they must hold no blanks or shell
    // characters.
    ChildProcess(std::vector<std::string>{"/bin/sh", "-c",
                                          "exec /usr/bin/mosquitto_pub -h 127.0.0.1 -p " +
                                              std::to_string(BrokerPort) + " -q 1 -t " + topic + " -l < " +
                                              file})
        .Wait(30s);
}

void KvgateTest::PublishFile(const std::string &topic, const std::string &file)
{
    ChildProcess(std::vector<std::string>{"/usr/bin/mosquitto_pub", "-h", "127.0.0.1", "-p",
                                          std::to_string(BrokerPort), "-q", "1", "-t", topic, "-f", file})
        .Wait(10s);
}

std::vector<pid_t> KvgateTest::BusProcesses() const
{
    std::vector<pid_t> children;
    // A killed child stays in the table as a zombie until its parent reaps it, hence the test for
    // Z.
    for (const TProcessEntry &process : ProcessTable())
        if (process.Parent == Gateway->Pid() && process.State != 'Z')
            children.push_back(process.Pid);
    return children;
}

std::optional<std::string> KvgateTest::Await(const std::string &topic, std::chrono::milliseconds bound,
                                             const std::string &containing)
{
    const auto matches = [&](const std::string &line) {
        // The blank after the topic keeps kv/t/lan/1/ain/1 from matching a longer topic such as
        // kv/t/lan/1/ain/10.
        return line.rfind(topic + " ", 0) == 0 && line.find(containing) != std::string::npos;
    };
    // Lines set aside earlier are searched first, from the oldest on, and a match is removed, so
    // no stored message is returned twice.
    for (auto it = Seen.begin(); it != Seen.end(); ++it) {
        if (matches(*it)) {
            const std::string payload = it->substr(topic.size() + 1);
            Seen.erase(it);
            return payload;
        }
    }
    const auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end) {
        const auto line = Subscriber->ReadLine(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
        if (!line)
            break;
        if (matches(*line))
            return line->substr(topic.size() + 1);
        Seen.push_back(*line);
    }
    return std::nullopt;
}

std::vector<std::string> KvgateTest::OutputsShown(int address)
{
    // The outputs are taken from the simulator's error output after it has ended, so the first
    // call stops it; later calls search the saved text.
    if (Modules) {
        Modules->Signal(SIGTERM);
        Modules->Wait(5s);
        ModulesOutput += Modules->ErrorOutput();
        Modules.reset();
    }
    std::istringstream lines(ModulesOutput);
    const std::string prefix = "kvsim: module " + std::to_string(address) + " outputs ";
    std::vector<std::string> shown;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            shown.push_back(line.substr(prefix.size()));
    return shown;
}

std::string KvgateTest::File(const std::string &name) const
{
    return (Folder.Path() / name).string();
}

void KvgateTest::StopAll()
{
    Gateway.reset();
    Subscriber.reset();
    Modules.reset();
    Broker.reset();
    Seen.clear();
    ModulesOutput.clear();
    // Without this a persistent broker in the next run would load the retained messages of the
    // last one.
    std::filesystem::remove(Folder.Path() / "mosquitto.db");
}
