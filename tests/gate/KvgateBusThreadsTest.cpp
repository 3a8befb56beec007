// kvgate serves every bus in its one process, each on a thread with its own link: each bus
// publishes its own values and link counters, a silent bus delays only itself, and SIGTERM
// winds every bus down as it always did.

#include "tests/gate/KvgateFixture.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The number after "name": in a payload; -1 when it is not there.
long Member(const std::string &payload, const std::string &name)
{
    const std::string key = "\"" + name + "\": ";
    const auto at = payload.find(key);
    return at == std::string::npos ? -1 : std::stol(payload.substr(at + key.size()));
}

std::string LanBus(const std::string &name, const std::string &port, const std::string &keys)
{
    return "[Bus " + name + "]\nkind = lan\nip = 127.0.0.1\nudp port = " + port + "\n" + keys;
}

// A UDP port on the loopback that takes datagrams and never answers: a converter gone silent.
class SilentConverter {
public:
    SilentConverter() : Socket(socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(Socket, reinterpret_cast<sockaddr *>(&address), size);
        getsockname(Socket, reinterpret_cast<sockaddr *>(&address), &size);
        Port = ntohs(address.sin_port);
    }
    ~SilentConverter() { close(Socket); }
    SilentConverter(const SilentConverter &) = delete;
    SilentConverter &operator=(const SilentConverter &) = delete;

    int Socket;
    int Port = 0;
};

TEST_F(KvgateTest, TwoBusesInOneProcessPublishTheirOwnValuesAndLinkCounters)
{
    StartBroker();
    StartModules({"--module", "KV-432:1", "--module", "KV-430:3"});
    Subscribe();
    // Module 2 of bus lan never answers; bus b2 reaches module 3 through a link of its own.
    StartGateway("modules = 1,2\nain period = 100\n" +
                 LanBus("b2", ModulesPort, "modules = 3\nain period = 200\n"));
    ASSERT_TRUE(Await("kv/t/lan/1/ain/0", 10s));
    ASSERT_TRUE(Await("kv/t/b2/3/ain/0", 10s));
    ASSERT_TRUE(Await("kv/t/lan/2/status", 10s, "offline"));
    Seen.clear();
    const auto lan = Await("kv/t/lan/link", 5s);
    const auto b2 = Await("kv/t/b2/link", 5s);
    ASSERT_TRUE(lan && b2);
    EXPECT_GT(Member(*lan, "timeouts"), 0) << *lan;
    EXPECT_EQ(Member(*b2, "timeouts"), 0) << "bus lan's silent module is not b2's: " << *b2;
    EXPECT_GT(Member(*b2, "exchanges"), 0) << *b2;
    EXPECT_EQ(Member(*b2, "replies"), Member(*b2, "exchanges")) << *b2;
    EXPECT_FALSE(Await("kv/t/b2/1/ain/0", 1s)) << "each bus publishes only its own modules";
    EXPECT_FALSE(Await("kv/t/lan/3/ain/0", 0ms));
    EXPECT_TRUE(ChildProcesses().empty()) << "one process serves both buses";
}

// A converter that never answers, its bus's three modules waiting out their timeouts: the other
// bus's ramp goes on at its own pace, every step of it.
TEST_F(KvgateTest, ASilentBusDelaysOnlyItself)
{
    StartBroker();
    StartModules({"--module", "KV-432:1", "--ain-ramp", "0=1,20,1", "--ain-error", "0=1,0"});
    Subscribe();
    const SilentConverter silent;
    StartGateway(
        "modules = 1\nain period = 200\n" +
        LanBus("mute", std::to_string(silent.Port), "timeout = 300\nmodules = 1-3\nain period = 100\n"));
    ASSERT_TRUE(Await("kv/t/lan/1/ain/0", 10s));
    const TRamp ramp = FollowRamp(5s);
    EXPECT_LT(ramp.Longest, 700ms);
    EXPECT_EQ(ramp.Missing, 0);
    EXPECT_GE(ramp.Values, 20) << "a value every 200 ms";
    const auto mute = Await("kv/t/mute/link", 10s);
    ASSERT_TRUE(mute);
    EXPECT_GT(Member(*mute, "timeouts"), 0) << "the silent bus was asking meanwhile: " << *mute;
    EXPECT_EQ(Member(*mute, "replies"), 0) << *mute;
}

// SIGTERM: every bus closes its session with offline after its modules' offline, a set that
// waits for a link that cannot open is answered expired, and the process ends, no thread left.
TEST_F(KvgateTest, SigtermStopsEveryBusWithItsOfflineAndAnswersTheSetsThatWait)
{
    StartBroker();
    StartModules({"--module", "KV-430:1", "--module", "KV-430:3"});
    Subscribe();
    // No device backs COM255: the link of bus dead never opens.
    StartGateway("modules = 1\n" + LanBus("b2", ModulesPort, "modules = 3\n") +
                     "[Bus dead]\nkind = com\nport = 255\nmodules = 1\ndout writes = 1\n",
                 "write deadline = 30000\n");
    ASSERT_TRUE(Await("kv/t/lan/1/status", 10s, "online"));
    ASSERT_TRUE(Await("kv/t/b2/3/status", 10s, "online"));
    bool served = false;
    for (int i = 0; i < 20 && !served; ++i) {
        Publish("kv/t/dead/99/dout/set", "1");
        served = Await("kv/t/dead/99/dout/result", 500ms, "not listed").has_value();
    }
    ASSERT_TRUE(served);
    Publish("kv/t/dead/1/dout/set", "5");
    std::this_thread::sleep_for(500ms);
    Seen.clear();
    Gateway->Signal(SIGTERM);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(Gateway->Wait(15s), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s);
    const auto result = Await("kv/t/dead/1/dout/result", 5s);
    ASSERT_TRUE(result);
    EXPECT_NE(result->find("\"v\": 5, \"written\": false, \"reason\": \"expired\""), std::string::npos)
        << *result;
    for (const std::string topic : {"kv/t/lan/1/status", "kv/t/b2/3/status", "kv/t/lan/status",
                                    "kv/t/b2/status", "kv/t/dead/status", "kv/t/status"})
        EXPECT_TRUE(Await(topic, 5s, "offline")) << topic;
    for (const std::string line : {"kv/t/status offline", "kv/t/lan/status offline", "kv/t/b2/status offline",
                                   "kv/t/lan/1/status offline"}) {
        const auto kept = Retained("kv/t/#");
        EXPECT_NE(std::find(kept.begin(), kept.end(), line), kept.end()) << line;
    }
}

} // namespace
