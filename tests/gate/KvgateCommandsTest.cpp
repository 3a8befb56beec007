// kvgate's sets of the outputs, as a plant integrator and a hostile client send them: only a
// fresh, live set is ever written, and every set gets one result.

#include "tests/gate/KvgateFixture.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

namespace {

using kvsim::test::ChildProcess;
using namespace std::chrono_literals;

// The outputs kvsim shows for a word: through the factory's output negation mask.
std::string Shown(std::uint32_t word)
{
    // Holds "0x", eight hex digits and the closing zero, 11 bytes in all. Word 3 gives 0xFFFFFFFC
    // and word 5 gives 0xFFFFFFFA.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", ~word);
    return text;
}

// Sends sets through the broker and checks them from two sides: the result the gateway publishes
// and the outputs the simulator shows. AwaitSetsServed comes first where a set must not be lost to
// a subscription still being made. ExpectWritten comes late, as a live set whose answer shows that
// the gateway still serves.
class KvgateCommandsTest : public KvgateTest {
protected:
    // Once a set for a module not listed is answered, the command session is subscribed.
    void AwaitSetsServed(const std::string &bus)
    {
        // Up to 20 probes of 500 ms, about 10 s. It has to repeat, since a set published before
        // the gateway subscribes is lost. Module 99 is in no configuration here, so a probe cannot
        // change an output.
        for (int i = 0; i < 20; ++i) {
            Publish("kv/t/" + bus + "/99/dout/set", "1");
            if (Await("kv/t/" + bus + "/99/dout/result", 500ms, "\"reason\": \"not listed\""))
                return;
        }
        FAIL() << "the sets of bus " << bus << " are not served";
    }

    // A live set that is written: everything sent before it has been served.
    void ExpectWritten(const std::string &bus, int address, std::uint32_t word)
    {
        const std::string module = "kv/t/" + bus + "/" + std::to_string(address);
        Publish(module + "/dout/set", std::to_string(word));
        // The comma belongs to the match: without it, waiting for 3 would also accept a result for
        // 30.
        const auto result = Await(module + "/dout/result", 10s, "\"v\": " + std::to_string(word) + ",");
        ASSERT_TRUE(result);
        EXPECT_NE(result->find("\"written\": true, \"reason\": \"written\""), std::string::npos) << *result;
    }
};

TEST_F(KvgateCommandsTest, ARetainedSetIsNeverWritten)
{
    StartBroker();
    StartModules({"--module", "KV-430:1"});
    Subscribe();
    // Retained and sent before the gateway starts, so the broker delivers it whenever the gateway
    // subscribes.
    Publish("kv/t/lan/1/dout/set", "5", true);
    StartGateway("modules = 1\ndout writes = 1\n");
    const struct {
        const char *When;
        std::function<void()> Event;
    } cases[] = {
        {"at the start", [] {}},
        {"after a broker reconnect",
         [&] {
             StopBroker();
             StartBroker();
         }},
        {"after a bus process restart",
         [&] {
             for (const pid_t bus : BusProcesses())
                 ::kill(bus, SIGKILL);
         }},
    };
    // The retained set has to be answered anew after each event, and refused each time.
    // SCOPED_TRACE names the event in a failure.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.When);
        c.Event();
        const auto result = Await("kv/t/lan/1/dout/result", 20s);
        ASSERT_TRUE(result);
        EXPECT_NE(result->find("{\"v\": 5, \"written\": false, \"reason\": \"retained\""), std::string::npos)
            << *result;
    }
    // The list must hold exactly one entry, 0xFFFFFFFC for word 3. Had the retained 5 been written
    // in one of the rounds, 0xFFFFFFFA would stand there as well.
    ExpectWritten("lan", 1, 3);
    EXPECT_EQ(OutputsShown(1), std::vector<std::string>{Shown(3)}) << "only the live set reached the bus";
}

TEST_F(KvgateCommandsTest, ASetSentWhileTheGatewayIsStoppedIsNeverWritten)
{
    StartBroker();
    StartModules({"--module", "KV-430:1"});
    Subscribe();
    StartGateway("modules = 1\ndout writes = 1\n");
    AwaitSetsServed("lan");
    // The exit is awaited before the next set is published, so that set surely finds no gateway
    // running.
    Gateway->Signal(SIGTERM);
    ASSERT_EQ(Gateway->Wait(10s), 0);
    // Not retained, so only a session the broker kept for the gateway could still deliver it after
    // the restart.
    Publish("kv/t/lan/1/dout/set", "5");
    StartGateway("modules = 1\ndout writes = 1\n");
    ASSERT_TRUE(Await("kv/t/lan/1/status", 10s, "online"));
    AwaitSetsServed("lan");
    // This set is sent last, so once it is answered an older one held back by the broker would
    // have been answered too. That is why the check for 5 below needs no waiting time.
    ExpectWritten("lan", 1, 3);
    EXPECT_FALSE(Await("kv/t/lan/1/dout/result", 0ms, "\"v\": 5,")) << "the set was not there to answer";
    EXPECT_EQ(OutputsShown(1), std::vector<std::string>{Shown(3)});
}

// A serial bus whose device is not there yet: kvgate with its own driver folder, where COM1 is
// the link kvsim makes once it starts.
TEST_F(KvgateCommandsTest, ASetWhileTheLinkCannotOpenExpiresAndIsNeverWrittenLater)
{
    const std::filesystem::path folder = Folder.Path() / "bin";
    std::filesystem::create_directories(folder);
    const std::filesystem::path program(KVGATE_PATH);
    std::filesystem::copy_file(program, folder / "kvgate");
    std::filesystem::copy_file(program.parent_path() / "libkcom310.so", folder / "libkcom310.so");
    const std::filesystem::path device = Folder.Path() / "ttyKV1";
    // Maps COM1 to a path that does not exist yet; the simulator creates it further down through
    // --link.
    std::ofstream(folder / "kvdevices.conf") << "COM1 = " << device.string() << "\n";
    const std::string config = File("kvgate-com.conf");
    // Written by hand because this gateway runs from its own folder with a serial bus. BrokerPort
    // must already have its value here, before StartBroker is called.
    std::ofstream(config) << "[Gateway]\nname = t\nfailed ticks = 2\n[Broker]\nhost = 127.0.0.1\ntls = off\n"
                          << "port = " << BrokerPort
                          << "\n[Bus com]\nkind = com\nport = 1\nmodules = 1\ndout writes = 1\n";
    StartBroker();
    Subscribe();
    Publish("kv/t/com/1/status", "online", true); // as an earlier run left it
    Gateway = std::make_unique<ChildProcess>(
        std::vector<std::string>{(folder / "kvgate").string(), "--config", config});
    EXPECT_TRUE(Await("kv/t/com/1/status", 10s, "offline")) << "no module is online while the link is shut";
    // The wait for "online" further down must be met by a new message, not by the one planted
    // above.
    Seen.clear(); // the stale online
    AwaitSetsServed("com");

    Publish("kv/t/com/1/dout/set", "5");
    const auto expired = Await("kv/t/com/1/dout/result", 10s);
    ASSERT_TRUE(expired);
    EXPECT_NE(expired->find("{\"v\": 5, \"written\": false, \"reason\": \"expired\""), std::string::npos)
        << *expired;

    // The simulator starts only after the expired result has arrived. If the gateway had kept the
    // 5 for later, it would now reach the module and show up beside the 3.
    Modules = std::make_unique<ChildProcess>(std::vector<std::string>{
        KVSIM_PATH, "--module", "KV-430:1", "--link", device.string(), "--show-outputs"});
    ASSERT_TRUE(Modules->ReadLine(5s));
    ASSERT_TRUE(Await("kv/t/com/1/status", 20s, "online")) << "the link opened";
    ExpectWritten("com", 1, 3);
    EXPECT_EQ(OutputsShown(1), std::vector<std::string>{Shown(3)});
}

TEST_F(KvgateCommandsTest, AWriteThatFailsIsAnsweredWithTheDriversCodeAndNotTriedAgain)
{
    StartBroker();
    StartModules({"--module", "KV-430:1", "--fault", "no-reply:command=1"});
    Subscribe();
    StartGateway("modules = 1\ndout writes = 1\n");
    AwaitSetsServed("lan");
    Publish("kv/t/lan/1/dout/set", "5");
    const auto failed = Await("kv/t/lan/1/dout/result", 10s);
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->find("{\"v\": 5, \"written\": false, \"reason\": \"link\", \"code\": 4,"),
              std::string::npos)
        << *failed;
    // Leaves time for a second attempt, which would show as another result or, if it got through,
    // as an output.
    std::this_thread::sleep_for(3s);
    EXPECT_FALSE(Await("kv/t/lan/1/dout/result", 0ms)) << "one result";
    EXPECT_TRUE(OutputsShown(1).empty());
}

// 10 000 sets as fast as mosquitto_pub sends them, at 9600 Bd on the wire.
TEST_F(KvgateCommandsTest, AFloodOfSetsGetsOneResultEachAndTheNewestIsWritten)
{
    constexpr int Sets = 10'000;
    // The broker queues at most 1000 messages for a subscriber by default; this one takes all
    // the results at once.
    StartBroker(true, "max_queued_messages 0\n");
    StartModules({"--wire-time", "--module", "KV-430:1", "--module", "KV-430:2"});
    // Subscribing to everything would also bring back the 10 000 sets and mix them with the
    // results.
    Subscribe({"kv/t/lan/+/dout/result"}); // not the sets themselves
    StartGateway("modules = 1,2\nain period = 1000\ndout writes = 2\n");
    AwaitSetsServed("lan");
    {
        // The inner scope closes the stream, so all lines are on disk before the publisher opens
        // the file.
        std::ofstream lines(File("sets"));
        for (int v = 1; v <= Sets; ++v)
            lines << v << "\n";
    }
    PublishLines("kv/t/lan/2/dout/set", File("sets"));

    // Every set carries a different value from 1 to 10 000, so the value identifies the set and a
    // count above 1 reveals a second result.
    std::map<long, int> results;
    std::map<std::string, int> reasons;
    std::string last;
    const auto end = std::chrono::steady_clock::now() + 60s;
    // Ends when every value has been seen, after 60 s, or after 5 s without a further result; the
    // size check below reports a shortfall.
    while (results.size() < Sets && std::chrono::steady_clock::now() < end) {
        const auto result = Await("kv/t/lan/2/dout/result", 5s);
        if (!result)
            break;
        // Skips the six characters of {"v": and reads up to the comma, so {"v": 42, gives 42.
        const long v = std::stol(result->substr(6));
        ++results[v];
        const auto reason = result->find("\"reason\": \"");
        // The search text is 11 characters long, so the reason starts 11 past its position and
        // runs to the next quote.
        ++reasons[result->substr(reason + 11, result->find('"', reason + 11) - reason - 11)];
        if (v == Sets)
            last = *result;
    }
    EXPECT_EQ(results.size(), static_cast<std::size_t>(Sets));
    for (const auto &[v, count] : results)
        EXPECT_EQ(count, 1) << "the set " << v << " got " << count << " results";
    EXPECT_NE(last.find("\"written\": true"), std::string::npos) << last;
    // Sets arrive faster than the wire carries them, so some must give way to newer ones.
    EXPECT_GT(reasons["superseded"], 0);
    const std::vector<std::string> shown = OutputsShown(2);
    ASSERT_FALSE(shown.empty());
    // For 10 000, which is 0x2710, the simulator shows 0xFFFFD8EF.
    EXPECT_EQ(shown.back(), Shown(Sets)) << "the newest set is the last written";
    // Each output shown needs a set answered as written; fewer outputs than written results are
    // accepted.
    EXPECT_LE(static_cast<int>(shown.size()), reasons["written"]);
    EXPECT_TRUE(OutputsShown(1).empty());
}

TEST_F(KvgateCommandsTest, PayloadsOfFourMebibytesAreRefusedUnread)
{
    StartBroker();
    StartModules({"--module", "KV-430:1"});
    Subscribe();
    StartGateway("modules = 1\ndout writes = 1\n");
    AwaitSetsServed("lan");
    // 4 194 304 digits and nothing else, so it is the length and not a stray character that makes
    // the payload unacceptable.
    std::ofstream(File("big")) << std::string(4 << 20, '1');
    for (int i = 0; i < 16; ++i)
        PublishFile("kv/t/lan/1/dout/set", File("big"));
    // Each of the 16 payloads, 64 MiB together, must get its own result, with v null because no
    // value was taken from it.
    for (int i = 0; i < 16; ++i) {
        const auto result = Await("kv/t/lan/1/dout/result", 10s);
        ASSERT_TRUE(result) << i;
        EXPECT_NE(result->find("{\"v\": null, \"written\": false, \"reason\": \"malformed\""),
                  std::string::npos)
            << *result;
    }
    // After the flood of large payloads an ordinary set must still be served, and its word must be
    // the only one the module shows.
    ExpectWritten("lan", 1, 3);
    EXPECT_EQ(OutputsShown(1), std::vector<std::string>{Shown(3)});
}

} // namespace
