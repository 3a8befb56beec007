// kvgate against brokers that refuse it, never answer, or fail its TLS check: each failure is
// logged with its cause. The brokers are mosquitto on free loopback ports; the test CA is made
// with openssl.

#include "tests/platform/TemporaryFolder.h"
#include "tests/sim/ChildProcess.h"
#include "tests/support/FreeLoopbackPort.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace {

using kvsim::test::ChildProcess;
using namespace std::chrono_literals;

// Runs the real gateway against mosquitto and judges it by its log or by the status it publishes.
// A test takes its broker ports from Port(), hands the listener lines to StartBroker, starts one
// or more gateways and then waits in AwaitLine or GatewayStatus. Ports must be taken before
// StartBroker, which waits until those in BrokerPorts accept. Files go into Folder, which is
// declared first and so destroyed last, after Broker.
class KvgateBrokerTest : public ::testing::Test {
protected:
    std::string File(const std::string &name) const { return (Folder.Path() / name).string(); }

    // Succeeds only when the command ends within 20 s with exit status 0, so a hanging tool fails
    // the test instead of blocking it.
    bool Run(const std::vector<std::string> &command)
    {
        ChildProcess child(command);
        return child.Wait(20s) == 0;
    }

    // Listeners on the loopback ports given, each with its lines.
    void StartBroker(const std::string &listeners)
    {
        // Readable for the user the broker drops to when it starts as root.
        ::chmod(Folder.Path().c_str(), 0755);
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before mosquitto reads it. With per_listener_settings, the access lines after a listener
        // apply to that listener alone.
        std::ofstream(File("mosquitto.conf")) << "per_listener_settings true\n" << listeners;
        Broker = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/sbin/mosquitto", "-c", File("mosquitto.conf")});
        // Gives a port about 5 s (100 tries, 50 ms apart) and then probes once more for the
        // verdict. Without this wait a gateway could start first and log a refused connection.
        // ASSERT_TRUE needs the function to return void.
        for (const int port : BrokerPorts) {
            for (int i = 0; i < 100 && !LoopbackAccepts(port); ++i)
                std::this_thread::sleep_for(50ms);
            ASSERT_TRUE(LoopbackAccepts(port)) << Broker->ErrorOutput();
        }
    }

    int Port()
    {
        // Remembered so that StartBroker waits for it. Tests that want no broker on a port call
        // FreeLoopbackPort directly instead.
        BrokerPorts.push_back(FreeLoopbackPort());
        return BrokerPorts.back();
    }

    // The gateway with its log on standard output, read line by line; its one bus polls a UDP
    // port where nothing answers.
    std::unique_ptr<ChildProcess> StartGateway(const std::string &brokerKeys, const std::string &option = "")
    {
        // The number gives each start its own file, kvgate-1.conf, then kvgate-2.conf, so a second
        // gateway does not overwrite the configuration of the first.
        const std::string config = File("kvgate-" + std::to_string(++Gateways) + ".conf");
        std::ofstream(config) << "[Gateway]\nname = t\n[Broker]\nhost = 127.0.0.1\n"
                              << brokerKeys << "[Bus lan]\nkind = lan\nip = 127.0.0.1\nudp port = "
                              << FreeLoopbackPort(SOCK_DGRAM) << "\nmodules = 1\n";
        // The shell gets the program as $0, the configuration as $1 and the option as $2. exec
        // puts the gateway in the shell's place, so the exit status waited for is the gateway's
        // own. $2 is left unquoted on purpose: an empty option then vanishes instead of reaching
        // the gateway as an empty argument.
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{"/bin/sh", "-c", std::string("exec \"$0\" --config \"$1\" $2 2>&1"),
                                     KVGATE_PATH, config, option});
    }

    // The first line of the log that holds the text, within the bound.
    static std::optional<std::string> AwaitLine(ChildProcess &gateway, const std::string &text,
                                                std::chrono::milliseconds bound)
    {
        // The deadline is fixed once and each read gets only the time left, so a gateway that
        // keeps logging other lines cannot stretch the bound.
        const auto end = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < end) {
            const auto line = gateway.ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now()));
            // A read that yields no line ends the search. Lines passed over are consumed, so a
            // later call on the same gateway sees only what follows them.
            if (!line)
                break;
            if (line->find(text) != std::string::npos)
                return line;
        }
        return std::nullopt;
    }

    // The gateway's status as a subscriber of the broker sees it.
    std::optional<std::string> GatewayStatus(int port, const std::vector<std::string> &options)
    {
        // The subscriber leaves after one message (-C 1) or after 10 s (-W 10). The read below
        // waits 12 s, so the subscriber's own limit runs out first. The topic follows from "name =
        // t" in the configuration StartGateway writes.
        std::vector<std::string> command{"/usr/bin/mosquitto_sub",
                                         "-h",
                                         "127.0.0.1",
                                         "-p",
                                         std::to_string(port),
                                         "-t",
                                         "kv/t/status",
                                         "-C",
                                         "1",
                                         "-W",
                                         "10"};
        command.insert(command.end(), options.begin(), options.end());
        ChildProcess subscriber(command);
        return subscriber.ReadLine(12s);
    }

    TemporaryFolder Folder;
    // Ports handed out by Port(), which StartBroker expects to accept connections.
    std::vector<int> BrokerPorts;
    std::unique_ptr<ChildProcess> Broker;
    int Gateways = 0;
};

TEST_F(KvgateBrokerTest, WrongCredentialsAreLoggedWithTheConnackCode)
{
    // Both gateways meet the same broker as the same user and differ only in the password, so the
    // second one's success shows that the password caused the refusal.
    const int port = Port();
    ASSERT_TRUE(Run({"/usr/bin/mosquitto_passwd", "-c", "-b", File("passwords"), "gw", "right"}));
    ::chmod(File("passwords").c_str(), 0644);
    StartBroker("listener " + std::to_string(port) + " 127.0.0.1\nallow_anonymous false\npassword_file " +
                File("passwords") + "\n");
    // Writes the password to a file only its owner can read and returns the [Broker] keys that
    // point to it.
    const auto passwordFile = [&](const std::string &name, const std::string &password) {
        std::ofstream(File(name)) << password << "\n";
        ::chmod(File(name).c_str(), 0600);
        return "tls = off\nport = " + std::to_string(port) +
               "\nplaintext password = yes\nusername = gw\npassword file = " + File(name) + "\n";
    };

    const auto wrong = StartGateway(passwordFile("wrong", "wrong"));
    const auto refused = AwaitLine(*wrong, "failed", 10s);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("the broker refused it with CONNACK 5, not authorised: wrong credentials"),
              std::string::npos)
        << *refused;
    EXPECT_EQ(refused->find("wrong\n"), std::string::npos); // the password is never logged

    // The control case: the subscriber logs in with the same credentials, because this broker
    // admits no anonymous client.
    const auto right = StartGateway(passwordFile("right", "right"));
    EXPECT_EQ(GatewayStatus(port, {"-u", "gw", "-P", "right"}), "online");
}

// A listener whose backlog completes the TCP handshake but which never reads: the connect timeout
// (5 s by default) reports it, not a wait twice as long for an older protocol version.
TEST_F(KvgateBrokerTest, ASilentBrokerIsReportedWithinTheConnectTimeout)
{
    // Not taken from Port(), as the test itself listens here and no broker is started.
    const int port = FreeLoopbackPort();
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 16), 0);

    const auto start = std::chrono::steady_clock::now();
    const auto gateway = StartGateway("tls = off\nport = " + std::to_string(port) + "\n");
    // 9 s lies between one connect timeout of 5 s and two in a row of 10 s, so a second full wait
    // would miss the bound.
    const auto silent = AwaitLine(*gateway, "failed", 9s);
    const auto took = std::chrono::steady_clock::now() - start;
    ::close(listener);
    ASSERT_TRUE(silent);
    EXPECT_NE(silent->find("no answer within 5 s (connect timeout)"), std::string::npos) << *silent;
    // The lower bound shows that the gateway really waited and did not fail at once; it leaves 1 s
    // of slack below the 5 s.
    EXPECT_GE(took, 4s);
}

TEST_F(KvgateBrokerTest, NothingListeningIsToldAsSuch)
{
    // Nothing binds this port, so the kernel refuses the connection at once and no connect timeout
    // has to pass.
    const int port = FreeLoopbackPort();
    const auto gateway = StartGateway("tls = off\nport = " + std::to_string(port) + "\n");
    const auto line = AwaitLine(*gateway, "failed", 5s);
    ASSERT_TRUE(line);
    EXPECT_NE(
        line->find("failed: no connection to 127.0.0.1:" + std::to_string(port) + ": Connection refused"),
        std::string::npos)
        << *line;
}

TEST_F(KvgateBrokerTest, TwoGatewaysWithOneNameAreToldTheyTakeEachOthersSession)
{
    const int port = Port();
    StartBroker("listener " + std::to_string(port) + " 127.0.0.1\nallow_anonymous true\n");
    const std::string keys = "tls = off\nport = " + std::to_string(port) + "\n";
    // Both configurations say "name = t", which gives both gateways the client id kvgate-t. An
    // MQTT broker drops the older connection when a second client arrives with the same id, so the
    // two keep evicting each other.
    const auto first = StartGateway(keys);
    const auto second = StartGateway(keys);
    // Either may be the one that notices first; the other keeps on losing too.
    const auto told = AwaitLine(*first, "takes the session over", 20s);
    ASSERT_TRUE(told);
    EXPECT_NE(told->find("another client probably connects with the client id kvgate-t"), std::string::npos)
        << *told;
}

// Adds certificates and three listeners on one broker before each test. SetUp makes two CAs, ca
// and other, and one broker key with two certificates signed by ca. A test then picks a listener
// and a CA file to get a good connection or one particular failure. A failed assertion in SetUp
// keeps the test body from running.
class KvgateTlsTest : public KvgateBrokerTest {
protected:
    void SetUp() override
    {
        // Options for a fresh P-256 key; -nodes leaves it unencrypted, so neither openssl nor
        // mosquitto asks for a passphrase.
        const auto key = [&](const std::string &name) {
            return std::vector<std::string>{"-newkey", "ec",      "-pkeyopt", "ec_paramgen_curve:P-256",
                                            "-nodes",  "-keyout", File(name)};
        };
        // Takes the command by value because it appends to it before running it.
        const auto run = [&](std::vector<std::string> command, const std::vector<std::string> &more) {
            command.insert(command.end(), more.begin(), more.end());
            return Run(command);
        };
        // With -x509 each CA signs itself. "other" signs no broker certificate, so trusting it
        // alone must make the check fail.
        for (const std::string ca : {"ca", "other"}) {
            std::vector<std::string> command{
                "/usr/bin/openssl", "req",  "-x509",          "-days", "2", "-subj",
                "/CN=" + ca,        "-out", File(ca + ".crt")};
            ASSERT_TRUE(run(command, key(ca + ".key")));
        }
        // Without -x509 this yields a signing request, which the loop below turns into both
        // certificates; they therefore share broker.key.
        ASSERT_TRUE(run({"/usr/bin/openssl", "req", "-subj", "/CN=broker", "-out", File("broker.csr")},
                        key("broker.key")));
        for (const auto &[name, names] :
             {std::pair{"broker", "IP:127.0.0.1"}, {"elsewhere", "DNS:elsewhere.example"}}) {
            std::ofstream(File(std::string(name) + ".ext")) << "subjectAltName=" << names << "\n";
            ASSERT_TRUE(
                Run({"/usr/bin/openssl", "x509", "-req", "-days", "2", "-in", File("broker.csr"), "-CA",
                     File("ca.crt"), "-CAkey", File("ca.key"), "-CAcreateserial", "-out",
                     File(std::string(name) + ".crt"), "-extfile", File(std::string(name) + ".ext")}));
        }
        // The test broker's key, readable by the user mosquitto runs as.
        ::chmod(File("broker.key").c_str(), 0644);
        const auto tls = [&](int port, const std::string &certificate) {
            return "listener " + std::to_string(port) + " 127.0.0.1\nallow_anonymous true\ncafile " +
                   File("ca.crt") + "\ncertfile " + File(certificate) + "\nkeyfile " + File("broker.key") +
                   "\n";
        };
        // All three ports are registered before StartBroker, so it returns only once every
        // listener accepts or one has failed the assertion.
        Good = Port();
        WrongName = Port();
        Plain = Port();
        StartBroker(tls(Good, "broker.crt") + tls(WrongName, "elsewhere.crt") + "listener " +
                    std::to_string(Plain) + " 127.0.0.1\nallow_anonymous true\n");
    }

    int Good = 0;
    int WrongName = 0;
    int Plain = 0;
};

TEST_F(KvgateTlsTest, ATlsFailureNamesItsCause)
{
    // An empty ca leaves the "ca file" key out altogether, and the expected log then speaks of the
    // system's CA certificates.
    const auto keys = [](int port, const std::string &ca) {
        return "tls = on\nport = " + std::to_string(port) + "\n" +
               (ca.empty() ? "" : "ca file = " + ca + "\n");
    };
    // Each case changes one thing about a working connection: the CA, the absence of a CA file,
    // the certificate's name, or a listener without TLS.
    const struct {
        std::string Keys;
        std::string Words;
    } cases[] = {
        {keys(Good, File("other.crt")), "the broker's certificate is not trusted"},
        {keys(Good, ""), "(checked against the system's CA certificates)"},
        {keys(WrongName, File("ca.crt")),
         "the broker's certificate does not match the name 127.0.0.1: it is for elsewhere.example"},
        {keys(Plain, File("ca.crt")), "no TLS handshake on port " + std::to_string(Plain)},
    };
    for (const auto &c : cases) {
        const auto gateway = StartGateway(c.Keys);
        const auto line = AwaitLine(*gateway, "failed", 10s);
        ASSERT_TRUE(line) << c.Keys;
        EXPECT_NE(line->find(c.Words), std::string::npos) << c.Keys << "\ngave: " << *line;
        // The specific cause must replace this general wording, not merely stand beside it.
        EXPECT_EQ(line->find("TCP/TLS connect failure"), std::string::npos) << *line;
    }
    // Trusted and named right, it connects.
    const auto gateway = StartGateway(keys(Good, File("ca.crt")));
    EXPECT_EQ(GatewayStatus(Good, {"--cafile", File("ca.crt")}), "online");
}

TEST_F(KvgateTlsTest, AMissingCaFileStopsTheStartAsItFailsTheCheck)
{
    const std::string keys =
        "tls = on\nport = " + std::to_string(Good) + "\nca file = " + File("none.crt") + "\n";
    // A check and a normal start must give the same message and exit status 2. The output is
    // collected after the exit, so it is complete.
    for (const std::string option : {"--check", ""}) {
        const auto gateway = StartGateway(keys, option);
        EXPECT_EQ(gateway->Wait(5s), 2) << option;
        EXPECT_NE(gateway->RemainingOutput().find("line 7: ca file " + File("none.crt") +
                                                  ": No such file or directory"),
                  std::string::npos)
            << option;
    }
}

} // namespace
