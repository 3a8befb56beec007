// kvgate reads its configuration again on SIGHUP: a bus whose section is the same goes on
// without a gap, a changed one restarts, a configuration the check refuses changes nothing.

#include "tests/gate/KvgateFixture.h"

#include <csignal>
#include <fstream>
#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The bus each bus process serves, from its command line.
std::map<std::string, pid_t> BusesOf(const std::vector<pid_t> &processes)
{
    std::map<std::string, pid_t> buses;
    for (const pid_t pid : processes) {
        std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        std::vector<std::string> words;
        for (std::string word; std::getline(file, word, '\0');)
            words.push_back(word);
        for (std::size_t i = 0; i + 1 < words.size(); ++i)
            if (words[i] == "--bus")
                buses[words[i + 1]] = pid;
    }
    return buses;
}

class KvgateReloadTest : public KvgateTest {
protected:
    void Write(const std::string &secondBusKeys)
    {
        WriteConfig("modules = 1\nain period = 200\n[Bus b2]\nkind = lan\nip = 127.0.0.1\nudp port = " +
                    ModulesPort + "\nmodules = 2\n" + secondBusKeys);
    }

    std::map<std::string, pid_t> Buses() const
    {
        for (int i = 0; i < 50; ++i) {
            const auto buses = BusesOf(BusProcesses());
            if (buses.size() == 2)
                return buses;
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }

    // The ramp of module 1 on bus lan for a while: the longest pause between two of its values
    // and the steps that never came (it counts 1 … 20, one step a tick).
    std::pair<std::chrono::steady_clock::duration, int> Follow(std::chrono::seconds length)
    {
        const auto end = std::chrono::steady_clock::now() + length;
        auto last = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration longest{};
        std::optional<int> previous;
        int missing = 0;
        while (std::chrono::steady_clock::now() < end) {
            const auto payload = Await("kv/t/lan/1/ain/0", 2s);
            if (!payload)
                continue;
            const auto now = std::chrono::steady_clock::now();
            longest = std::max(longest, now - last);
            last = now;
            const int value = static_cast<int>(std::stod(payload->substr(6)) + 0.5);
            if (previous && value != *previous)
                missing += (value - *previous + 20 - 1) % 20;
            previous = value;
        }
        return {longest, missing};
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
    const auto before = Buses();
    ASSERT_EQ(before.size(), 2u);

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
    Follow(2s);
    EXPECT_EQ(Buses(), before);

    // Bus b2's section changes: it restarts, bus lan's values go on without a gap.
    Write("ain period = 300\n");
    Seen.clear();
    Gateway->Signal(SIGHUP);
    const auto [longest, missing] = Follow(4s);
    EXPECT_LT(longest, 1s);
    EXPECT_EQ(missing, 0);
    const auto after = Buses();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after.at("lan"), before.at("lan"));
    EXPECT_NE(after.at("b2"), before.at("b2"));
    EXPECT_TRUE(Await("kv/t/b2/2/ain/0", 10s));
    EXPECT_FALSE(Await("kv/t/lan/status", 0ms, "offline"));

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
