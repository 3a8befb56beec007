// kvgate reads its configuration again on SIGHUP: a bus whose section is the same goes on
// without a gap, a changed one restarts, a configuration the check refuses changes nothing.

#include "tests/gate/KvgateFixture.h"

#include <csignal>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

class KvgateReloadTest : public KvgateTest {
protected:
    void Write(const std::string &secondBusKeys)
    {
        WriteConfig("modules = 1\nain period = 200\n[Bus b2]\nkind = lan\nip = 127.0.0.1\nudp port = " +
                    ModulesPort + "\nmodules = 2\n" + secondBusKeys);
    }
};

TEST_F(KvgateReloadTest, OnlyTheChangedBusRestartsAndARefusedFileChangesNothing)
{
    StartBroker();
    StartModules(
        {"--module", "KV-432:1", "--ain-ramp", "0=1,20,1", "--ain-error", "0=1,0", "--module", "KV-430:2"});
    Subscribe();
    Write("ain period = 500\n");
    Gateway = std::make_unique<kvsim::test::ChildProcess>(
        std::vector<std::string>{KVGATE_PATH, "--config", File("kvgate.conf")});
    ASSERT_TRUE(Await("kv/t/lan/1/ain/0", 10s));
    ASSERT_TRUE(Await("kv/t/b2/2/ain/0", 10s));
    // A bus that restarts closes its session with offline and says online again.
    const auto restarted = [this](const std::string &bus) {
        return Await("kv/t/" + bus + "/status", 0ms, "offline").has_value();
    };
    Seen.clear();

    // A value out of its range: refused, both buses go on as they were.
    Write("ain period = 500\nspeed = 1000\n");
    int badLine = 0;
    {
        std::ifstream file(File("kvgate.conf"));
        std::string line;
        for (int n = 1; badLine == 0 && std::getline(file, line); ++n)
            badLine = line == "speed = 1000" ? n : 0;
    }
    Gateway->Signal(SIGHUP);
    FollowRamp(2s);
    EXPECT_FALSE(restarted("lan"));
    EXPECT_FALSE(restarted("b2"));

    // Bus b2's section changes: it restarts, bus lan's values go on without a gap.
    Write("ain period = 300\n");
    Seen.clear();
    Gateway->Signal(SIGHUP);
    const TRamp ramp = FollowRamp(4s);
    EXPECT_LT(ramp.Longest, 1s);
    EXPECT_EQ(ramp.Missing, 0);
    EXPECT_TRUE(restarted("b2"));
    EXPECT_TRUE(Await("kv/t/b2/status", 10s, "online"));
    EXPECT_TRUE(Await("kv/t/b2/2/ain/0", 10s));
    EXPECT_FALSE(restarted("lan"));

    Gateway->Signal(SIGTERM);
    EXPECT_EQ(Gateway->Wait(10s), 0);
    const std::string log = Gateway->ErrorOutput();
    EXPECT_NE(log.find("reload refused, the configuration in force stays: "), std::string::npos) << log;
    EXPECT_NE(log.find("kvgate.conf: line " + std::to_string(badLine) + ": speed = 1000: one of 600"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("reload: restarting b2, starting none, stopping none"), std::string::npos) << log;
}

} // namespace
