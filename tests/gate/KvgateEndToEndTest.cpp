// kvgate as a program: values, status, wills, outages.

#include "tests/gate/KvgateFixture.h"

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

using kvsim::test::ChildProcess;
using namespace std::chrono_literals;

TEST_F(KvgateTest, PublishesValuesAsTheMonitorShowsThemAndWritesOnlyWhereAllowed)
{
    StartBroker();
    // Without the converter's error the nominal conversion reads exactly what is applied.
    StartModules({"--module", "KV-430:1", "--ain", "1=2.5", "--ain-error", "1=1,0", "--module", "KV-432:2",
                  "--ain", "0=12", "--ain-error", "0=1,0", "--ain-ramp", "3=4,20,1"});
    Subscribe();
    StartGateway("modules = 1,2\nain period = 200\nstatus period = 500\ndout writes = 2\n");

    EXPECT_TRUE(Await("kv/t/status", 10s, "online"));
    const auto info = Await("kv/t/lan/2/info", 10s);
    ASSERT_TRUE(info);
    EXPECT_NE(info->find("\"module\": \"KV-432   v.1.05\""), std::string::npos) << *info;
    EXPECT_NE(info->find("\"range\": \"0 - 20mA\", \"unit\": \"mA\""), std::string::npos) << *info;
    const auto volts = Await("kv/t/lan/1/ain/1", 5s);
    ASSERT_TRUE(volts);
    EXPECT_EQ(volts->rfind("{\"v\": 2.500, \"unit\": \"V\", ", 0), 0u) << *volts;
    EXPECT_NE(volts->find("\"q\": \"good\""), std::string::npos);
    const auto milliamps = Await("kv/t/lan/2/ain/0", 5s);
    ASSERT_TRUE(milliamps);
    EXPECT_EQ(milliamps->rfind("{\"v\": 12.000, \"unit\": \"mA\", ", 0), 0u) << *milliamps;
    EXPECT_TRUE(Await("kv/t/lan/1/register", 5s, "\"PWR\": 1"));

    // The ramp steps once a tick: each step arrives within a period of the one before.
    ASSERT_TRUE(Await("kv/t/lan/2/ain/3", 5s));
    Seen.clear();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(Await("kv/t/lan/2/ain/3", 2s));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);

    Publish("kv/t/lan/1/dout/set", "0x5");
    const auto refused = Await("kv/t/lan/1/dout/result", 5s);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("\"written\": false, \"reason\": \"not listed\""), std::string::npos) << *refused;
    Publish("kv/t/lan/2/dout/set", "{\"v\": 513}");
    const auto written = Await("kv/t/lan/2/dout/result", 5s);
    ASSERT_TRUE(written);
    EXPECT_NE(written->find("\"v\": 513, \"written\": true"), std::string::npos) << *written;

    Gateway->Signal(SIGTERM);
    EXPECT_EQ(Gateway->Wait(10s), 0);
    EXPECT_TRUE(Await("kv/t/status", 5s, "offline"));
    // Module 1 was never written: nothing for it went on the wire.
    EXPECT_TRUE(OutputsShown(1).empty());
    // Through the factory's output negation mask.
    EXPECT_EQ(OutputsShown(2), std::vector<std::string>{"0xFFFFFDFE"});
}

TEST_F(KvgateTest, ASilentModuleGoesOfflineAndComesBackOnline)
{
    StartBroker();
    // Module 2 answers its first 60 requests, then 8 more stay unanswered (two attempts each).
    StartModules(
        {"--module", "KV-430:1", "--module", "KV-230:2", "--fault", "no-reply:address=2,skip=60,count=8"});
    Subscribe();
    StartGateway("modules = 1,2\nain period = 100\n");
    EXPECT_TRUE(Await("kv/t/lan/2/status", 10s, "online"));
    EXPECT_TRUE(Await("kv/t/lan/2/ain/0", 10s, "\"q\": \"bad\""));
    EXPECT_TRUE(Await("kv/t/lan/2/status", 1s, "offline"));
    EXPECT_TRUE(Await("kv/t/lan/2/status", 10s, "online"));
}

// A module is available while its own status, its bus's and its gateway's all say online: a
// process killed outright leaves its will, so the rule holds without the module's own word.
TEST_F(KvgateTest, KillNineLeavesTheWillsTheAvailabilityRuleFollows)
{
    const struct {
        const char *Killed;
        std::vector<std::string> Offline;
    } cases[] = {
        {"the gateway", {"kv/t/status", "kv/t/lan/status"}},
        {"the bus process", {"kv/t/lan/status"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Killed);
        StartBroker();
        StartModules({"--module", "KV-430:1"});
        Subscribe();
        StartGateway("modules = 1\n");
        ASSERT_TRUE(Await("kv/t/lan/1/status", 10s, "online"));
        ASSERT_TRUE(Await("kv/t/status", 10s, "online"));
        const std::vector<pid_t> buses = BusProcesses();
        ASSERT_EQ(buses.size(), 1u);
        Seen.clear();
        ::kill(std::string(c.Killed) == "the gateway" ? Gateway->Pid() : buses[0], SIGKILL);
        for (const std::string &topic : c.Offline)
            EXPECT_TRUE(Await(topic, 5s, "offline")) << topic;
        if (std::string(c.Killed) != "the gateway") {
            EXPECT_TRUE(Await("kv/t/lan/status", 15s, "online")) << "the gateway starts it again";
        }
        StopAll();
    }
}

// The retained state of every module is published again after each connection, so neither a
// broker that forgot it nor a change while the broker was away leaves a false picture.
TEST_F(KvgateTest, EveryModulesInfoAndStatusAreTrueAfterTheBrokerReturns)
{
    const struct {
        const char *Case;
        bool Persistent;
        bool ModulesStop; // while the broker is away
        const char *Status;
    } cases[] = {
        {"a broker restarted without persistence", false, false, "online"},
        {"the modules silent while the broker was away", true, true, "offline"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        StartBroker(c.Persistent);
        StartModules({"--module", "KV-430:1", "--module", "KV-230:2"});
        Subscribe();
        StartGateway("modules = 1,2\nain period = 200\n");
        for (const std::string module : {"1", "2"}) {
            ASSERT_TRUE(Await("kv/t/lan/" + module + "/info", 10s));
            ASSERT_TRUE(Await("kv/t/lan/" + module + "/status", 10s, "online"));
        }
        StopBroker();
        if (c.ModulesStop)
            OutputsShown(1); // stops kvsim
        std::this_thread::sleep_for(2s);
        Seen.clear();
        StartBroker(c.Persistent);
        for (const std::string module : {"1", "2"}) {
            const auto info = Await("kv/t/lan/" + module + "/info", 20s);
            ASSERT_TRUE(info) << module;
            EXPECT_NE(info->find("\"address\": " + module), std::string::npos) << *info;
            EXPECT_TRUE(Await("kv/t/lan/" + module + "/status", 5s, c.Status)) << module;
        }
        StopAll();
    }
}

// The values of a ramp that steps once a tick, as they arrived, and the dropped count the
// gateway published after the broker was away for a few seconds.
struct TOutage {
    std::vector<double> Values;
    long Dropped = -1;

    // Steps of the ramp that never arrived; a value sent twice (QoS 1 may) is no step.
    int MissingSteps(double first, double last) const
    {
        int missing = 0;
        for (std::size_t i = 1; i < Values.size(); ++i) {
            const double expected = Values[i - 1] >= last ? first : Values[i - 1] + 1;
            if (Values[i] != Values[i - 1])
                missing += static_cast<int>(
                    Values[i] >= expected ? Values[i] - expected : Values[i] + (last - expected) + 1 - first);
        }
        return missing;
    }
};

class KvgateOutageTest : public KvgateTest {
protected:
    TOutage Run(int bufferSize)
    {
        TOutage outage;
        StartBroker();
        StartModules({"--module", "KV-432:1", "--ain-ramp", "0=1,20,1", "--ain-error", "0=1,0"});
        Subscribe();
        const std::string config = WriteConfig("modules = 1\nain period = 200\n", "",
                                               "buffer size = " + std::to_string(bufferSize) + "\n");
        Gateway = std::make_unique<ChildProcess>(std::vector<std::string>{KVGATE_PATH, "--config", config});
        const auto value = [](const std::string &payload) { return std::stod(payload.substr(6)); };
        const auto take = [&](std::chrono::milliseconds bound) {
            if (const auto payload = Await("kv/t/lan/1/ain/0", bound))
                outage.Values.push_back(value(*payload));
        };
        for (int i = 0; i < 3; ++i)
            take(10s);
        StopBroker();
        std::this_thread::sleep_for(3s);
        StartBroker();
        // What was read meanwhile comes in one rush once the gateway is back (it tries 0.5, 1.5,
        // 3.5 and 7.5 s after the loss), then the ramp goes on.
        const auto end = std::chrono::steady_clock::now() + 12s;
        while (std::chrono::steady_clock::now() < end) {
            take(500ms);
            if (const auto link = Await("kv/t/lan/link", 0ms, "\"broker_connects\": 2")) {
                outage.Dropped = std::stol(link->substr(link->find("\"dropped\": ") + 11));
                break;
            }
        }
        for (int i = 0; i < 3; ++i)
            take(2s);
        return outage;
    }
};

TEST_F(KvgateOutageTest, EveryChangeWhileTheBrokerIsAwayArrivesWhenItReturns)
{
    const TOutage outage = Run(10000);
    EXPECT_GT(outage.Values.size(), 20u); // the outage's changes came
    EXPECT_EQ(outage.MissingSteps(1, 20), 0);
    EXPECT_EQ(outage.Dropped, 0);
}

TEST_F(KvgateOutageTest, ASmallBufferKeepsTheNewestAndCountsWhatItDropped)
{
    const TOutage outage = Run(4);
    const int missing = outage.MissingSteps(1, 20);
    EXPECT_GT(missing, 0);
    // The buffer also held the link counters, so it may have dropped more than ramp values.
    EXPECT_GE(outage.Dropped, missing);
}

TEST_F(KvgateTest, APasswordFileOthersCanReadIsRefused)
{
    ModulesPort = "5000";
    const std::string password = File("password");
    std::ofstream(password) << "secret\n";
    ::chmod(password.c_str(), 0644);
    const std::string config = WriteConfig(
        "modules = 1\n", "username = gw\nplaintext password = yes\npassword file = " + password + "\n");

    ChildProcess refused(std::vector<std::string>{KVGATE_PATH, "--config", config, "--check"});
    EXPECT_EQ(refused.Wait(5s), 2);
    const std::string error = refused.ErrorOutput();
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
    EXPECT_EQ(error.find("secret"), std::string::npos);

    ::chmod(password.c_str(), 0600);
    ChildProcess accepted(std::vector<std::string>{KVGATE_PATH, "--config", config, "--check"});
    EXPECT_EQ(accepted.Wait(5s), 0) << accepted.ErrorOutput();
}

} // namespace
