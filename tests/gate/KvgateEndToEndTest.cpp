// kvgate as a program: values, status, wills, outages.

#include "tests/gate/KvgateFixture.h"
#include "tests/support/FreeLoopbackPort.h"
#include "tests/support/LoopbackHttpGet.h"

#include <csignal>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

namespace {

using kvsim::test::ChildProcess;
using namespace std::chrono_literals;

// A page in Prometheus's text format, read strictly: each family's help and type before its
// samples, each family in one run, sample lines NAME{LABELS} VALUE; the samples by their
// NAME{LABELS}. Nothing for a page that breaks a rule.
std::optional<std::map<std::string, double>> ParsePrometheusText(const std::string &page)
{
    std::map<std::string, double> samples;
    std::set<std::string> families;
    // These hold what the latest TYPE line declared, and the sample lines below are checked
    // against them. The first line that breaks a rule ends the parse, so a test gets the whole map
    // or nothing.
    std::string family, type;
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("# HELP ", 0) == 0)
            continue;
        if (line.rfind("# TYPE ", 0) == 0) {
            std::istringstream words(line.substr(7));
            words >> family >> type;
            if (!families.insert(family).second ||
                (type != "counter" && type != "gauge" && type != "histogram"))
                return std::nullopt;
            continue;
        }
        // The last blank separates the value, since a label's value may itself contain blanks. An
        // empty line has none and is rejected, as is a sample that comes while family is still
        // empty, before the first TYPE line.
        const auto blank = line.rfind(' ');
        if (blank == std::string::npos || family.empty())
            return std::nullopt;
        const std::string key = line.substr(0, blank);
        // Without labels find gives npos and substr takes the whole key, so name is right for
        // kvgate_bus_running{bus="b2"} as well as for kvgate_gateway_broker_connects_total.
        const std::string name = key.substr(0, key.find('{'));
        const bool ofFamily =
            name == family || (type == "histogram" && (name == family + "_bucket" ||
                                                       name == family + "_sum" || name == family + "_count"));
        if (!ofFamily || (key.find('{') != std::string::npos && key.back() != '}'))
            return std::nullopt;
        try {
            samples[key] = std::stod(line.substr(blank + 1));
        } catch (const std::exception &) {
            if (line.substr(blank + 1) != "+Inf")
                return std::nullopt;
        }
    }
    return samples;
}

TEST_F(KvgateTest, PublishesValuesAsTheMonitorShowsThemAndWritesOnlyWhereAllowed)
{
    // The order matters: StartModules learns the port that the gateway's configuration needs, and
    // Subscribe comes before the gateway so that its first messages are not missed.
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
    // Await looks in Seen first, so values set aside during the earlier waits would satisfy the
    // next one at once; clearing makes it wait for a line from the subscriber.
    Seen.clear();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(Await("kv/t/lan/2/ain/3", 2s));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);

    // The key dout writes lists module 2 alone, so this write is answered with a reason and must
    // not reach the bus, which the empty OutputsShown(1) below confirms.
    Publish("kv/t/lan/1/dout/set", "0x5");
    const auto refused = Await("kv/t/lan/1/dout/result", 5s);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("\"written\": false, \"reason\": \"not listed\""), std::string::npos) << *refused;
    // 513 is 0x201, bits 0 and 9. Inverted over 32 bits it becomes 0xFFFFFDFE, the single value
    // expected from module 2 at the end.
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

TEST_F(KvgateTest, ASilentModuleIsAskedAgainAfterItsBackOffWhileTheOthersKeepPolling)
{
    StartBroker();
    // Module 2 answers its first 60 requests, then 6 more stay unanswered: the 4 attempts of its
    // 2 failed ticks, then one attempt of each try, 1 s and 2 s apart; the try 4 s later answers.
    StartModules({"--module", "KV-432:1", "--ain-ramp", "0=1,20,1", "--ain-error", "0=1,0", "--module",
                  "KV-230:2", "--fault", "no-reply:address=2,skip=60,count=6"});
    Subscribe();
    // WriteConfig reads this member, so it has to be set before the configuration is written. Two
    // attempts of 500 ms each make a failed tick cost 1 s.
    BusTimeoutMs = 500;
    Gateway = std::make_unique<ChildProcess>(std::vector<std::string>{
        KVGATE_PATH, "--config",
        WriteConfig("modules = 1,2\nain period = 100\n", "", "offline backoff = 4\n")});
    // These waits follow the module's course: online during the answered requests, bad quality
    // once the replies stop, then offline after the second failed tick, as WriteConfig sets failed
    // ticks = 2.
    EXPECT_TRUE(Await("kv/t/lan/2/status", 10s, "online"));
    EXPECT_TRUE(Await("kv/t/lan/2/ain/0", 10s, "\"q\": \"bad\""));
    ASSERT_TRUE(Await("kv/t/lan/2/status", 1s, "offline"));
    Seen.clear();

    // Module 1's ramp steps on at its period meanwhile; asked at every tick, module 2 would
    // cost the bus 1 s a round and be back within 2 s.
    const auto offline = std::chrono::steady_clock::now();
    int steps = 0;
    std::optional<std::chrono::steady_clock::duration> back;
    while (!back && std::chrono::steady_clock::now() < offline + 15s) {
        // Lines are read straight from the subscriber because two topics are followed in one pass;
        // Await would move the lines of one into Seen while waiting for the other. A read that
        // times out yields nothing, and the loop goes on until its 15 s bound.
        const auto line = Subscriber->ReadLine(1s);
        if (line && line->rfind("kv/t/lan/1/ain/0 ", 0) == 0)
            ++steps;
        if (line && *line == "kv/t/lan/2/status online")
            back = std::chrono::steady_clock::now() - offline;
    }
    ASSERT_TRUE(back);
    // The tries come 1, 2 and 4 s apart, so the module is back no sooner than about 7 s after
    // going offline; 4 s lies well between this and the 2 s of polling without a back-off.
    EXPECT_GT(*back, 4s);
    // Seven seconds at a 100 ms period hold about 70 ticks. At one round a second only a handful
    // of steps would arrive, so 25 tells the two cases apart.
    EXPECT_GE(steps, 25);
}

TEST_F(KvgateTest, PublishesScaledValuesUnderTheirTags)
{
    StartBroker();
    StartModules({"--module", "KV-432:1", "--ain", "0=12", "--ain-error", "0=1,0", "--ain", "1=2",
                  "--ain-error", "1=1,0"});
    Subscribe();
    Gateway = std::make_unique<ChildProcess>(std::vector<std::string>{
        KVGATE_PATH, "--config",
        WriteConfig("modules = 1\nain period = 200\nscale ain0 = 4..20 mA -> 0..6 bar\ntag ain0 = PT-101\n"
                    "scale 1 ain1 = 4..20 mA -> 0..100 %\n",
                    "", "tag topics = yes\n")});
    // 12 mA lies halfway along 4..20 mA: (12 - 4) / 16 * 6 gives 3 bar. The raw fields keep the
    // current it was computed from.
    const auto pressure = Await("kv/t/tag/PT-101", 10s);
    ASSERT_TRUE(pressure);
    EXPECT_EQ(pressure->rfind("{\"v\": 3.0000, \"unit\": \"bar\", \"raw\": 12.000, \"raw_unit\": \"mA\", "
                              "\"tag\": \"PT-101\", ",
                              0),
              0u)
        << *pressure;
    EXPECT_NE(pressure->find("\"q\": \"good\""), std::string::npos) << *pressure;
    const auto level = Await("kv/t/lan/1/ain/1", 5s);
    ASSERT_TRUE(level);
    // 2 mA is below the scale. Carried on linearly it would give -12.5 %, but the published value
    // stops at the scale's end, 0, and the quality tells that the input is out of range.
    EXPECT_EQ(level->rfind("{\"v\": 0.000, \"unit\": \"%\", \"raw\": 2.000, ", 0), 0u) << *level;
    EXPECT_NE(level->find("\"q\": \"under range\""), std::string::npos) << *level;
    const auto plain = Await("kv/t/lan/1/ain/2", 5s);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->find("raw"), std::string::npos) << *plain;
    // With a bound of 0 ms Await only searches Seen, which holds the unmatched lines read by the
    // waits above.
    EXPECT_FALSE(Await("kv/t/lan/1/ain/0", 0ms)); // a tagged input only under its tag
}

TEST_F(KvgateTest, AnInputReachingTheEndOfItsScaleIsPublishedWithinTheDeadband)
{
    StartBroker();
    // 18, 19 … 22 mA and again: a step of 1 mA, the deadband 5 mA.
    StartModules({"--module", "KV-432:1", "--ain-ramp", "0=18,22,1", "--ain-error", "0=1,0"});
    Subscribe();
    // The ramp spans 4 mA in total, less than the deadband, so no change of value alone exceeds
    // it. The good value awaited after an over range one therefore comes from crossing 20 mA, the
    // end of the scale.
    StartGateway("modules = 1\nain period = 100\ndeadband ain0 = 5\nscale ain0 = 4..20 mA -> 0..6 bar\n");
    const auto over = Await("kv/t/lan/1/ain/0", 10s, "over range");
    ASSERT_TRUE(over);
    EXPECT_EQ(over->rfind("{\"v\": 6.0000, \"unit\": \"bar\", \"raw\": 2", 0), 0u) << *over;
    EXPECT_TRUE(Await("kv/t/lan/1/ain/0", 5s, "\"q\": \"good\""));
}

TEST_F(KvgateTest, RetainedValuesReachASubscriberThatComesLater)
{
    StartBroker();
    StartModules({"--module", "KV-430:1"});
    Subscribe();
    // One tick an hour: a later subscriber sees a value at once only if it was retained.
    Gateway = std::make_unique<ChildProcess>(
        std::vector<std::string>{KVGATE_PATH, "--config",
                                 WriteConfig("modules = 1\nain period = 3600000\nstatus period = 3600000\n",
                                             "", "retain values = yes\n")});
    // Both messages must be out before the second subscriber connects; otherwise it could receive
    // them live, and the test would not show that they were retained.
    ASSERT_TRUE(Await("kv/t/lan/1/ain/3", 10s));
    ASSERT_TRUE(Await("kv/t/lan/1/register", 10s));
    // -C 2 ends mosquitto_sub after two messages and -W 5 ends it with a nonzero code after 5 s,
    // so exit code 0 means that both retained messages were delivered.
    ChildProcess later(std::vector<std::string>{"/usr/bin/mosquitto_sub", "-h", "127.0.0.1", "-p",
                                                std::to_string(BrokerPort), "-v", "-C", "2", "-W", "5", "-t",
                                                "kv/t/lan/1/ain/3", "-t", "kv/t/lan/1/register"});
    EXPECT_EQ(later.Wait(10s), 0) << later.ErrorOutput();
    const auto first = later.ReadLine(1s);
    ASSERT_TRUE(first);
    EXPECT_NE(first->find("\"q\": \"good\""), std::string::npos) << *first;
}

TEST_F(KvgateTest, HomeAssistantIsToldOfEveryEntityAndForgetsThoseTheConfigurationDrops)
{
    StartBroker();
    StartModules({"--module", "KV-432:1", "--module", "KV-230:2"});
    Subscribe({"kv/#", "homeassistant/#"});
    const std::string bus = "modules = 1,2\nain period = 200\ndin period = 500\nstatus period = 500\n"
                            "scale 1 ain0 = 4..20 mA -> 0..6 bar\ntag 1 ain0 = PT-101\n";
    // WriteConfig puts the bus keys last in the file, so text appended to them can open a further
    // section. Bus b2 uses the same simulator port and polls only module 2.
    const std::string second = "[Bus b2]\nkind = lan\nip = 127.0.0.1\nudp port = " + ModulesPort +
                               "\nmodules = 2\nain period = 500\n";
    Gateway = std::make_unique<ChildProcess>(std::vector<std::string>{
        KVGATE_PATH, "--config",
        WriteConfig(bus + "home assistant din = 0,3\nhome assistant status = err24\n" + second, "",
                    "home assistant = yes\n")});
    const std::string sensors = "homeassistant/sensor/kvgate-t-lan/";
    const auto pressure = Await(sensors + "1-ain0/config", 10s);
    ASSERT_TRUE(pressure);
    for (const char *field :
         {"\"name\": \"PT-101\"", "\"unique_id\": \"kvgate-t-lan-1-ain0\"",
          "\"state_topic\": \"kv/t/lan/1/ain/0\"", "\"value_template\": \"{{ value_json.v }}\"",
          "\"unit_of_measurement\": \"bar\"", "\"state_class\": \"measurement\"",
          "\"availability_mode\": \"all\"", "{\"topic\": \"kv/t/status\"", "{\"topic\": \"kv/t/lan/status\"",
          "{\"topic\": \"kv/t/lan/1/status\"", "\"identifiers\": [\"kvgate-t-lan-1\"]",
          "\"model\": \"KV-432\"", "\"sw_version\": \"1.05\"", "\"via_device\": \"kvgate-t\""})
        EXPECT_NE(pressure->find(field), std::string::npos) << field << " in " << *pressure;
    EXPECT_EQ(pressure->find("device_class"), std::string::npos) << *pressure; // bar is no current
    EXPECT_TRUE(Await(sensors + "1-ain1/config", 5s,
                      "\"unit_of_measurement\": \"mA\", \"device_class\": \"current\""));
    EXPECT_TRUE(Await(sensors + "2-ain3/config", 5s, "\"device_class\": \"voltage\""));
    // DIN3 is bit 3 of the module's input word, hence the mask 1 << 3 = 8 in the template; the
    // state topic carries the whole word, not a single input.
    const auto din = Await("homeassistant/binary_sensor/kvgate-t-lan/1-din3/config", 5s);
    ASSERT_TRUE(din);
    EXPECT_NE(
        din->find("\"state_topic\": \"kv/t/lan/1/din\", \"value_template\": \"{{ 'ON' if value_json.v | "
                  "bitwise_and(8) else 'OFF' }}\""),
        std::string::npos)
        << *din;
    EXPECT_TRUE(Await("homeassistant/binary_sensor/kvgate-t-lan/2-status6/config", 5s,
                      "\"value_template\": \"{{ 'ON' if value_json.bits.ERR24 else 'OFF' }}\""));
    EXPECT_TRUE(Await("homeassistant/binary_sensor/kvgate-t/status/config", 5s,
                      "\"device_class\": \"connectivity\""));
    EXPECT_TRUE(Await("homeassistant/sensor/kvgate-t-b2/2-ain0/config", 10s));
    // The waits above cover only some of the entities. The pause lets the remaining configurations
    // reach the broker before its retained messages are counted.
    std::this_thread::sleep_for(1s);
    const auto kept = Retained("homeassistant/#");
    // 8 + 4 analog inputs, 2 x 2 digital inputs, 2 status bits, the gateway, 4 inputs of bus b2
    EXPECT_EQ(kept.size(), 8u + 4 + 4 + 2 + 1 + 4) << kept.size();
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(),
                            [](const std::string &line) { return line.find("2-ain4") != std::string::npos; }),
              0); // the KV-230 has four inputs

    // Module 2, DIN3 and bus b2 leave the configuration: their entities are removed.
    Gateway->Signal(SIGTERM);
    // The second gateway runs under the same name, so the first must have exited before it starts.
    // Its messages are then cleared from Seen before the waits for the new run.
    ASSERT_EQ(Gateway->Wait(10s), 0);
    Seen.clear();
    Gateway = std::make_unique<ChildProcess>(std::vector<std::string>{
        KVGATE_PATH, "--config",
        WriteConfig("modules = 1\nain period = 200\ndin period = 500\nstatus period = 500\n"
                    "home assistant din = 0\nhome assistant status = ERR24\n",
                    "", "home assistant = yes\n")});
    // An empty retained message deletes what the broker retains for the topic; mosquitto_sub -v
    // prints its empty payload as (null).
    for (const std::string &gone : {sensors + "2-ain0", sensors + "2-ain3",
                                    std::string("homeassistant/binary_sensor/kvgate-t-lan/1-din3"),
                                    std::string("homeassistant/binary_sensor/kvgate-t-lan/2-status6"),
                                    std::string("homeassistant/sensor/kvgate-t-b2/2-ain0")})
        EXPECT_TRUE(Await(gone + "/config", 10s, "(null)")) << gone;
    std::this_thread::sleep_for(1s);
    // The 8 analog inputs of module 1, DIN0, the status bit ERR24 and the gateway's own entity
    // remain: 11.
    EXPECT_EQ(Retained("homeassistant/#").size(), 8u + 1 + 1 + 1);
}

TEST_F(KvgateTest, TheMetricsEndpointServesEveryBusInPrometheusTextFormat)
{
    StartBroker();
    StartModules({"--module", "KV-430:1"});
    Subscribe();
    const int metricsPort = FreeLoopbackPort();
    // Module 2 never answers; bus b2 reaches the same modules through a link of its own.
    const std::string second = "[Bus b2]\nkind = lan\nip = 127.0.0.1\nudp port = " + ModulesPort +
                               "\nmodules = 1\nain period = 200\n";
    Gateway = std::make_unique<ChildProcess>(
        std::vector<std::string>{KVGATE_PATH, "--config",
                                 WriteConfig("modules = 1,2\nain period = 100\n" + second, "",
                                             "metrics = " + std::to_string(metricsPort) + "\n")});
    ASSERT_TRUE(Await("kv/t/lan/2/status", 10s, "offline"));
    std::this_thread::sleep_for(1500ms); // the bus's next samples

    const std::string response = LoopbackHttpGet(metricsPort, "/metrics");
    ASSERT_EQ(response.rfind("HTTP/1.1 200", 0), 0u) << response;
    EXPECT_NE(response.find("Content-Type: text/plain; version=0.0.4"), std::string::npos) << response;
    const auto samples = ParsePrometheusText(response.substr(response.find("\r\n\r\n") + 4));
    ASSERT_TRUE(samples) << response;
    // A missing key yields -1, so the checks against 0 or 1 fail on an absent sample instead of
    // taking it for a zero.
    const auto value = [&](const std::string &key) {
        const auto found = samples->find(key);
        return found == samples->end() ? -1.0 : found->second;
    };
    EXPECT_EQ(value("kvgate_module_online{bus=\"lan\",address=\"1\"}"), 1);
    EXPECT_EQ(value("kvgate_module_online{bus=\"lan\",address=\"2\"}"), 0);
    EXPECT_EQ(value("kvgate_module_online{bus=\"b2\",address=\"1\"}"), 1);
    EXPECT_EQ(value("kvgate_bus_running{bus=\"b2\"}"), 1);
    EXPECT_GT(value("kvgate_timeouts_total{bus=\"lan\"}"), 0);
    EXPECT_EQ(value("kvgate_timeouts_total{bus=\"b2\"}"), 0);
    EXPECT_GT(value("kvgate_exchanges_total{bus=\"b2\"}"), 0);
    EXPECT_GT(value("kvgate_published_total{bus=\"lan\"}"), 0);
    EXPECT_EQ(value("kvgate_broker_connects_total{bus=\"lan\"}"), 1);
    EXPECT_EQ(value("kvgate_gateway_broker_connects_total"), 1);
    // The histogram's classes add up: the last one holds every reply.
    EXPECT_EQ(value("kvgate_reply_seconds_count{bus=\"lan\"}"), value("kvgate_replies_total{bus=\"lan\"}"));
    // Bucket counts are cumulative: the one for 1 s includes the replies counted up to 1 ms, so it
    // can't be the smaller.
    EXPECT_LE(value("kvgate_reply_seconds_bucket{bus=\"lan\",le=\"0.001\"}"),
              value("kvgate_reply_seconds_bucket{bus=\"lan\",le=\"1\"}"));

    EXPECT_EQ(LoopbackHttpGet(metricsPort, "/").rfind("HTTP/1.1 404", 0), 0u);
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
        // Online messages from before the kill may still lie in Seen. Without clearing them, the
        // wait for the restarted bus process could be satisfied by an old one.
        Seen.clear();
        ::kill(std::string(c.Killed) == "the gateway" ? Gateway->Pid() : buses[0], SIGKILL);
        // The messages may arrive in either order: Await sets aside in Seen what it is not looking
        // for, and the next round finds it there.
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
        // Whether the broker keeps its store on disk, so that retained messages survive its
        // restart. If false, info and status can afterwards come only from the gateway's
        // publishing them again.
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
            // In the second case the store still holds online from before the outage; Await passes
            // over such a line because it looks for offline.
            EXPECT_TRUE(Await("kv/t/lan/" + module + "/status", 5s, c.Status)) << module;
        }
        StopAll();
    }
}

// The values of a ramp that steps once a tick, as they arrived, and the dropped count the
// gateway published after the broker was away for a few seconds.
struct TOutage {
    std::vector<double> Values;
    // Stays -1 if no link message with a second connect was seen, which then fails the checks of
    // both tests.
    long Dropped = -1;

    // Steps of the ramp that never arrived; a value sent twice (QoS 1 may) is no step.
    int MissingSteps(double first, double last) const
    {
        int missing = 0;
        for (std::size_t i = 1; i < Values.size(); ++i) {
            const double expected = Values[i - 1] >= last ? first : Values[i - 1] + 1;
            // Counts the steps from expected up to the value that came, going round the ramp's end
            // if that value is smaller. From 5 to 9, expected is 6 and 3 are missing (6, 7, 8).
            // From 18 to 2 on a ramp of 1 to 20, expected is 19 and 2 + (20 - 19) + 1 - 1 = 3 are
            // missing (19, 20, 1). A full round of 20 steps leaves no trace in the values, so the
            // result is a lower bound.
            if (Values[i] != Values[i - 1])
                missing += static_cast<int>(
                    Values[i] >= expected ? Values[i] - expected : Values[i] + (last - expected) + 1 - first);
        }
        return missing;
    }
};

class KvgateOutageTest : public KvgateTest {
protected:
    // Takes three values, stops the broker for 3 s, gathers what arrives until the gateway reports
    // its second connect, and then takes three more, so that gaps at both ends of the outage are
    // seen as well.
    TOutage Run(int bufferSize)
    {
        TOutage outage;
        StartBroker();
        StartModules({"--module", "KV-432:1", "--ain-ramp", "0=1,20,1", "--ain-error", "0=1,0"});
        Subscribe();
        const std::string config = WriteConfig("modules = 1\nain period = 200\n", "",
                                               "buffer size = " + std::to_string(bufferSize) + "\n");
        Gateway = std::make_unique<ChildProcess>(std::vector<std::string>{KVGATE_PATH, "--config", config});
        // Skips the six characters {"v": with their blank and lets stod stop at the comma that
        // follows the number.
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
            // A bound of 0 ms only searches Seen: take has put the link messages there while
            // waiting for ramp values.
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
    // Six of the values can come from the takes before and after, so more than 20 means at least
    // 15 from the loop between them, about what 3 s at 200 ms yield.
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
    // No simulator is started here, so the port that StartModules would set is filled in by hand
    // to give a complete configuration.
    ModulesPort = "5000";
    const std::string password = File("password");
    // The temporary stream closes at the end of the statement, so the file is written before chmod
    // sets its mode; setting it explicitly makes the result independent of the umask.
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
    // The same configuration passes once the mode is 0600, so the refusal depended on the file's
    // mode and nothing else.
    ChildProcess accepted(std::vector<std::string>{KVGATE_PATH, "--config", config, "--check"});
    EXPECT_EQ(accepted.Wait(5s), 0) << accepted.ErrorOutput();
}

} // namespace
