#include "gate/GateConfig.h"
#include "core/InterfaceKinds.h"
#include "gate/ChangeFilter.h"
#include "gate/Payloads.h"
#include "gate/PollBackoff.h"

#include <gtest/gtest.h>

namespace {

const std::string Minimal = "[Gateway]\nname = plant1\n[Bus line1]\nkind = lan\nmodules = 1,3-4\n";

TEST(GateConfigTest, ReadsEveryGroupOfKeys)
{
    std::string error;
    const auto config =
        ParseGateConfig("[Gateway]\nname = plant1\nmax age = 30\nbuffer size = 50\noffline backoff = 20\n"
                        "write deadline = 500\n"
                        "[Broker]\nhost = broker.example\nport = 8883\nusername = gw\n"
                        "password file = /etc/ostracfg/kvgate.password\n"
                        "[Bus line1]\nkind = modbus\nport = 2\nspeed = 19200\nparity = none\n"
                        "modules = 1,3-4\nain period = 400\ndeadband = 0.05\n"
                        "Deadband  AIN3 = 0.5\ndout writes = 3\nscale ain1 = 0..10 V -> -50..150 degC\n"
                        "scale 3 ain1 = 0..20 mA -> 0..100 %\ntag 3 ain1 = TT-7\n"
                        "[Bus line2]\nkind = lan\nip = 10.0.0.7\nudp port = 5001\nmodules = scan\n",
                        error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->Broker.ClientId, "kvgate-plant1");
    EXPECT_TRUE(config->Broker.UsesTls()); // a port other than 1883
    EXPECT_EQ(config->MaxAge, std::chrono::seconds(30));
    EXPECT_EQ(config->OfflineBackoff, std::chrono::seconds(20));
    EXPECT_EQ(config->WriteDeadline, std::chrono::milliseconds(500));
    ASSERT_EQ(config->Buses.size(), 2u);
    const TBusConfig &line1 = config->Buses[0];
    EXPECT_EQ(line1.Kind, ikModbusCom);
    EXPECT_EQ(line1.Addresses, (std::vector<std::uint8_t>{1, 3, 4}));
    EXPECT_EQ(line1.Parity, 2);
    EXPECT_DOUBLE_EQ(line1.Deadband[0], 0.05);
    EXPECT_DOUBLE_EQ(line1.Deadband[3], 0.5);
    EXPECT_EQ(line1.DoutWritable, (std::vector<std::uint8_t>{3}));
    // The module's own scale wins over the bus-wide one.
    EXPECT_EQ(InputNamesOf(line1, 1, 1).Scale->Unit, "degC");
    EXPECT_EQ(InputNamesOf(line1, 1, 1).Tag, "");
    EXPECT_EQ(InputNamesOf(line1, 3, 1).Scale->Unit, "%");
    EXPECT_DOUBLE_EQ(InputNamesOf(line1, 3, 1).Scale->MeasuredHigh, 20);
    EXPECT_EQ(InputNamesOf(line1, 3, 1).Tag, "TT-7");
    EXPECT_FALSE(InputNamesOf(line1, 3, 0).Scale);
    EXPECT_TRUE(config->Buses[1].Scan);
    EXPECT_TRUE(config->Buses[1].DoutWritable.empty()); // writes are off unless listed
}

TEST(GateConfigTest, RefusesWithTheLineAndTheKey)
{
    const struct {
        std::string Text;
        std::string Error;
    } cases[] = {
        {Minimal + "speed = 1000\n", "line 6: speed = 1000: one of 600"},
        {Minimal + "modules = 2\n", "line 6: modules appears twice"},
        {Minimal + "colour = red\n", "line 6: [Bus line1] has no key colour"},
        {Minimal + "dout writes = 2\n", "line 6: dout writes names module 2"},
        {Minimal + "ain period = 5\n", "line 6: ain period = 5: 0 (off) or 10"},
        {"[Gateway]\nname = p\nwrite deadline = 5\n", "line 3: write deadline = 5: a whole number 10..60000"},
        {Minimal + "deadband = -1\n", "line 6: deadband = -1"},
        {Minimal + "[Bus a/b]\nkind = com\nmodules = 1\n", "line 6: the bus name \"a/b\""},
        {Minimal + "[Brokers]\n", "line 6: [Brokers] is not a section"},
        {Minimal + "[Broker]\nport = 70000\n", "line 7: port = 70000"},
        {Minimal + "[Broker]\npassword file = relative/pw\n", "line 7: password file = relative/pw"},
        {"[Gateway]\nname = a+b\n", "line 2: name = a+b"},
        {"[Gateway]\nname = p\noffline backoff = 0\n", "line 3: offline backoff = 0: a whole number 1..3600"},
        {Minimal + "scale ain0 = 4..25 mA -> 0..6 bar\n",
         "line 6: scale ain0 = 4..25 mA -> 0..6 bar: the measured side does not fit the input's range 0..20 "
         "mA"},
        {Minimal + "scale ain0 = 0..12 V -> 0..6 bar\n", "does not fit the input's range 0..10 V"},
        {Minimal + "scale ain0 = -1..5 V -> 0..6 bar\n", "does not fit"},
        {Minimal + "scale ain0 = 20..4 mA -> 0..6 bar\n", "does not fit"},
        {Minimal + "scale ain0 = 4..20 A -> 0..6 bar\n", "in V or mA"},
        {Minimal + "scale ain0 = 4..20 mA -> 6..6 bar\n", "two different ends"},
        {Minimal + "scale ain0 = 4..20 mA\n", "LOW..HIGH V or mA -> LOW..HIGH UNIT"},
        {Minimal + "scale ain8 = 4..20 mA -> 0..6 bar\n", "line 6: [Bus line1] has no key scale ain8"},
        {Minimal + "scale 2 ain0 = 4..20 mA -> 0..6 bar\n",
         "line 6: module 2 has a scale or tag, but modules does not list it"},
        {Minimal + "tag ain0 = PT-101\n", "line 6: tag ain0 would name input 0 of every module"},
        {Minimal + "tag 1 ain0 = PT/101\n", "line 6: tag 1 ain0 = PT/101"},
        {Minimal + "tag 1 ain0 = PT-101\n[Bus line2]\nkind = lan\nmodules = 1\ntag ain3 = pt-101\n",
         "line 10: the tag pt-101 names two inputs"},
        {"[Gateway]\nname = p\n[Bus x]\nkind = com\n", "line 3: [Bus x] needs modules"},
        {"[Gateway]\nname = p\n", "no [Bus NAME] section"},
        {"name = p\n", "line 1: \"name = p\" is not a key = value line"},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(ParseGateConfig(c.Text, error)) << c.Text;
        EXPECT_NE(error.find(c.Error), std::string::npos) << c.Text << "\ngave: " << error;
    }
}

TEST(ChangeFilterTest, PublishesBeyondTheDeadbandAndAtMaxAge)
{
    using namespace std::chrono_literals;
    TChangeFilter filter(0.1, 10s);
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    EXPECT_TRUE(filter.Take(1.0, true, t0));        // the first reading
    EXPECT_FALSE(filter.Take(1.05, true, t0 + 1s)); // within the deadband
    EXPECT_TRUE(filter.Take(1.15, true, t0 + 2s));  // beyond it
    EXPECT_FALSE(filter.Take(1.06, true, t0 + 3s)); // within it of the last published
    EXPECT_TRUE(filter.Take(1.06, false, t0 + 4s)); // quality changed
    EXPECT_FALSE(filter.Take(1.06, false, t0 + 13s));
    EXPECT_TRUE(filter.Take(1.06, false, t0 + 14s)); // max age
}

TEST(PayloadsTest, ValuesAndWordsAsTheWindowsShowThem)
{
    const auto time = std::chrono::system_clock::now();
    EXPECT_NE(
        AnalogPayload(12.34f, 3, "mA", {}, time, true).find("{\"v\": 12.340, \"unit\": \"mA\", \"t\": \""),
        std::string::npos);
    EXPECT_NE(AnalogPayload(123456.0f, 0, "V", {}, time, false).find("\"v\": 1.2346E5"), std::string::npos);
    EXPECT_NE(AnalogPayload(-0.0f, 2, "V", {}, time, false).find("\"v\": 0.00, "), std::string::npos);
    EXPECT_NE(AnalogPayload(1, 0, "V", {}, time, false).find("\"q\": \"bad\"}"), std::string::npos);

    std::string error;
    const TInputNames pressure{ParseInputScale("4..20 mA -> 0..6 bar", error), "PT-101"};
    const struct {
        float Measured;
        bool Good;
        std::string Expected;
    } scaled[] = {
        {12.133f, true,
         "{\"v\": 3.0499, \"unit\": \"bar\", \"raw\": 12.133, \"raw_unit\": \"mA\", \"tag\": \"PT-101\", "
         "\"t\": "},
        {3.2f, true, "{\"v\": 0.0000, \"unit\": \"bar\", \"raw\": 3.200, "},
        {21.0f, true, "{\"v\": 6.0000, "},
        {21.0f, false, "{\"v\": 6.0000, "},
    };
    for (const auto &c : scaled)
        EXPECT_EQ(AnalogPayload(c.Measured, 3, "mA", pressure, time, c.Good).rfind(c.Expected, 0), 0u)
            << AnalogPayload(c.Measured, 3, "mA", pressure, time, c.Good);
    EXPECT_NE(AnalogPayload(3.2f, 3, "mA", pressure, time, true).find("\"q\": \"under range\"}"),
              std::string::npos);
    EXPECT_NE(AnalogPayload(21.0f, 3, "mA", pressure, time, true).find("\"q\": \"over range\"}"),
              std::string::npos);
    EXPECT_NE(AnalogPayload(21.0f, 3, "mA", pressure, time, false).find("\"q\": \"bad\"}"),
              std::string::npos);
    // An input that measures in another unit than its scale is published as measured.
    EXPECT_EQ(AnalogPayload(2.5f, 3, "V", pressure, time, true)
                  .rfind("{\"v\": 2.500, \"unit\": \"V\", \"tag\": \"PT-101\", ", 0),
              0u);
    EXPECT_NE(StatusRegisterPayload({0x74, 0, 0, 0}, time, true)
                  .find("\"bits\": {\"FN\": 0, \"PRF\": 1, \"PWR\": 1, \"RST\": 1, \"ERR24\": 1}"),
              std::string::npos);
    EXPECT_NE(DigitalInputsPayload({0x01, 0x00, 0x00, 0x80}, time, true).find("\"hex\": \"0x80000001\""),
              std::string::npos);
}

TEST(PayloadsTest, DoutRequestsTakeAWholeWordOnly)
{
    const struct {
        std::string Payload;
        std::optional<std::uint32_t> Word;
    } cases[] = {
        {"513", 513},
        {"0x201", 0x201},
        {" {\"v\": 4294967295} ", 0xFFFFFFFFu},
        {"0xFFFFFFFF", 0xFFFFFFFFu},
        {"4294967296", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"on", std::nullopt},
        {"{\"w\": 1}", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseDoutRequest(c.Payload), c.Word) << c.Payload;
}

TEST(PollBackoffTest, DoublesUpToTheLongestAndEndsAtAnAnswer)
{
    using namespace std::chrono_literals;
    TPollBackoff backoff(10s);
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    EXPECT_TRUE(backoff.Due(t0)); // a module that answers is never held back
    std::chrono::steady_clock::time_point now = t0;
    for (const auto pause : {1s, 2s, 4s, 8s, 10s, 10s}) {
        backoff.Unanswered(now);
        EXPECT_EQ(backoff.CurrentPause(), pause);
        EXPECT_FALSE(backoff.Due(now + pause - 1ms));
        now += pause;
        EXPECT_TRUE(backoff.Due(now));
    }
    backoff.Answered();
    EXPECT_FALSE(backoff.Active());
    backoff.Unanswered(now);
    EXPECT_EQ(backoff.CurrentPause(), 1s); // a new silence starts short again
}

} // namespace
