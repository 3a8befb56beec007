// kvgate with two brokers: the first lost, the second takes over.

#include "tests/gate/KvgateFixture.h"
#include "tests/support/FreeLoopbackPort.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <thread>

namespace {

using kvsim::test::ChildProcess;
using namespace std::chrono_literals;

TEST_F(KvgateTest, ValuesGoOnThroughTheSecondBrokerWhenTheFirstIsLost)
{
    StartBroker(false);
    const int secondPort = FreeLoopbackPort();
    std::ofstream(File("second.conf")) << "listener " << secondPort << " 127.0.0.1\nallow_anonymous true\n";
    ChildProcess second(std::vector<std::string>{"/usr/sbin/mosquitto", "-c", File("second.conf")});
    for (int i = 0; i < 100 && !LoopbackAccepts(secondPort); ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(LoopbackAccepts(secondPort));
    // This reader is connected to the second broker alone, so whatever it prints went through that
    // one. Subscriber stays with the first.
    ChildProcess onSecond(std::vector<std::string>{"/usr/bin/mosquitto_sub", "-h", "127.0.0.1", "-p",
                                                   std::to_string(secondPort), "-v", "-t",
                                                   "kv/t/lan/1/ain/0"});
    StartModules({"--module", "KV-432:1", "--ain-ramp", "0=1,20,1", "--ain-error", "0=1,0"});
    Subscribe();
    // WriteConfig appends this to the port line, giving a list of two, so it must be set before
    // StartGateway writes the file.
    MoreBrokerPorts = ", " + std::to_string(secondPort);
    StartGateway("modules = 1\nain period = 200\n");
    ASSERT_TRUE(Await("kv/t/lan/1/ain/0", 10s));
    EXPECT_FALSE(onSecond.ReadLine(500ms)); // the first broker is the one in use

    Broker->Signal(SIGKILL);
    Broker->Wait(5s);
    const auto lost = std::chrono::steady_clock::now();
    // The first value here shows that the gateway has switched. The read may take 10 s, so a slow
    // switch fails on the 5 s limit below and not as a missing value.
    const auto value = onSecond.ReadLine(10s);
    ASSERT_TRUE(value);
    EXPECT_LT(std::chrono::steady_clock::now() - lost, 5s);
    // The retained state came along: the gateway's, the bus's and the module's.
    const int firstPort = BrokerPort;
    // Retained reads from BrokerPort, so the member points to the second broker for this one call.
    BrokerPort = secondPort;
    std::this_thread::sleep_for(500ms);
    const auto kept = Retained("kv/t/#");
    BrokerPort = firstPort;
    // These lines are compared whole, while info carries a longer payload and is matched by its
    // topic alone.
    for (const char *line : {"kv/t/status online", "kv/t/lan/status online", "kv/t/lan/1/status online"})
        EXPECT_NE(std::find(kept.begin(), kept.end(), line), kept.end()) << line;
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(),
                            [](const std::string &line) { return line.rfind("kv/t/lan/1/info ", 0) == 0; }));
    second.Signal(SIGTERM);
    second.Wait(5s);
}

} // namespace
