/*
 * Feeds configuration texts to the gateway's parser and checks the result or the refusal, then
 * follows the parsed configuration into the file checks, the reload plan and the Home Assistant
 * topics. Refusals are matched by a part of their message, which mostly includes a line number, so
 * the fixed text in front of each case decides the expected number. The other tests cover the
 * parts that run between a module and the broker: the change filter, payload texts, the poll
 * back-off and the metrics page. Those that depend on time get it as an argument and do not sleep.
 */
#include "gate/GateConfig.h"
#include "core/InterfaceKinds.h"
#include "gate/ChangeFilter.h"
#include "gate/GateFiles.h"
#include "gate/HomeAssistantDiscovery.h"
#include "gate/Metrics.h"
#include "gate/Payloads.h"
#include "gate/PollBackoff.h"
#include "gate/Reload.h"
#include "gate/SecretFile.h"
#include "tests/platform/TemporaryFolder.h"
#include "tests/support/TestDriverFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string Minimal = "[Gateway]\nname = plant1\n[Bus line1]\nkind = lan\nmodules = 1,3-4\n";

// One text with all three kinds of section and two buses. Keys differ in case and spacing, as in
// "Deadband  AIN3", and must still be recognised.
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
    // No client id is given, so it is derived from the gateway's name: plant1 becomes
    // kvgate-plant1.
    EXPECT_EQ(config->Broker.ClientId, "kvgate-plant1");
    EXPECT_TRUE(config->Broker.UsesTls()); // a port other than 1883
    EXPECT_EQ(config->MaxAge, std::chrono::seconds(30));
    EXPECT_EQ(config->OfflineBackoff, std::chrono::seconds(20));
    EXPECT_EQ(config->WriteDeadline, std::chrono::milliseconds(500));
    ASSERT_EQ(config->Buses.size(), 2u);
    const TBusConfig &line1 = config->Buses[0];
    EXPECT_EQ(line1.Kind, ikModbusCom);
    // The list 1,3-4 is expanded to single addresses, with both ends of the range included.
    EXPECT_EQ(line1.Addresses, (std::vector<std::uint8_t>{1, 3, 4}));
    // Parity is held as a number, and none is held as 2.
    EXPECT_EQ(line1.Parity, 2);
    // The array is indexed by input. The bus-wide 0.05 applies to input 0, while input 3 has its
    // own 0.5.
    EXPECT_DOUBLE_EQ(line1.Deadband[0], 0.05);
    EXPECT_DOUBLE_EQ(line1.Deadband[3], 0.5);
    EXPECT_EQ(line1.DoutWritable, (std::vector<std::uint8_t>{3}));
    // The module's own scale wins over the bus-wide one.
    EXPECT_EQ(InputNamesOf(line1, 1, 1).Scale->Unit, "degC");
    // The tag was given for module 3, so the same input of module 1 has an empty tag, although it
    // does have the bus-wide scale.
    EXPECT_EQ(InputNamesOf(line1, 1, 1).Tag, "");
    EXPECT_EQ(InputNamesOf(line1, 3, 1).Scale->Unit, "%");
    EXPECT_DOUBLE_EQ(InputNamesOf(line1, 3, 1).Scale->MeasuredHigh, 20);
    EXPECT_EQ(InputNamesOf(line1, 3, 1).Tag, "TT-7");
    // A scale belongs to one input: input 0 has neither a bus-wide nor a module scale, so none is
    // returned.
    EXPECT_FALSE(InputNamesOf(line1, 3, 0).Scale);
    EXPECT_TRUE(config->Buses[1].Scan);
    EXPECT_TRUE(config->Buses[1].DoutWritable.empty()); // writes are off unless listed
}

TEST(GateConfigTest, RefusesWithTheLineAndTheKey)
{
    const struct {
        std::string Text;
        // A part of the message, enough to pin the line and the key without fixing the full
        // wording.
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
        {Minimal + "[Broker]\nhost = a.example, b.example, c.example\nport = 8883, 8884\n",
         "line 8: host names 3 brokers and port 2: give one port, or one for each host"},
        {Minimal + "[Broker]\nport = 1883, 8883\n",
         "line 7: with tls = auto port 1883 and port 8883 differ in TLS"},
        {Minimal + "[Broker]\nhost = a.example, \n", "line 7: host = a.example,: an IPv4"},
        {"[Gateway]\nname = p\nmetrics = localhost:9108\n",
         "line 3: metrics = localhost:9108: a port 1..65535, or an IP"},
        {"[Gateway]\nname = p\nmetrics = 127.0.0.1:0\n", "line 3: metrics = 127.0.0.1:0"},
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
        {Minimal + "home assistant din = 0,3\n",
         "line 6: home assistant din follows a group that is not polled: give din period"},
        {Minimal + "home assistant status = PWR, ---\n",
         "line 6: home assistant status = PWR, ---: status bits by name"},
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
        // The parser's whole answer is printed on failure, since a mismatch is often in the line
        // number or the wording.
        EXPECT_NE(error.find(c.Error), std::string::npos) << c.Text << "\ngave: " << error;
    }
}

// What could never connect or never open is refused with its line; what a broker and a driver
// take is still accepted.
TEST(GateConfigTest, RefusesWhatCannotWorkAndTakesWhatCan)
{
    const std::string busAt = "[Gateway]\nname = p\n[Bus b]\nkind = lan\nmodules = 1\n";
    // Long enough to pass MQTT's limit of 65535 bytes for a string. The topics are measured as a
    // whole: 70000 bytes of name and 21 more give the 70021 in the message.
    const std::string longName(70000, 'n');
    // Each kind of refusal has accepted neighbours, to show where the border lies. A client id of
    // 65530 bytes is refused because the bus's id would reach 65536, one beyond the limit, and a
    // password needs TLS or an explicit permission to go in clear.
    const struct {
        std::string Text;
        std::string Error; // empty: accepted
    } cases[] = {
        {busAt + "ip = 300.1.1.1\n", "line 6: ip = 300.1.1.1: an IPv4 or IPv6 address"},
        {busAt + "ip = plc.example\n", "line 6: ip = plc.example: an IPv4 or IPv6 address"},
        {busAt + "ip = 192.168.1\n", "line 6: ip = 192.168.1"},
        {busAt + "ip = [fd00::1]\n", "line 6: ip = [fd00::1]"},
        {busAt + "ip = 192.168.0.99\n", ""},
        {busAt + "ip = fd00::99\n", ""},
        {busAt + "ip = ::1\n", ""},
        {busAt + "[Broker]\nhost = 300.1.1.1\n", "line 7: host = 300.1.1.1: an IPv4 or IPv6 address"},
        {busAt + "[Broker]\nhost = mqtt broker\n", "line 7: host = mqtt broker"},
        {busAt + "[Broker]\nhost = broker/1\n", "line 7: host = broker/1"},
        {busAt + "[Broker]\nhost = mqtt_broker\n", ""},
        {busAt + "[Broker]\nhost = -lead.example\n", "line 7: host = -lead.example"},
        {busAt + "[Broker]\nhost = [::1]\n", "line 7: host = [::1]"},
        {busAt + "[Broker]\nhost = broker.example\n", ""},
        {busAt + "[Broker]\nhost = mqtt-1.plant.example.\n", ""},
        {busAt + "[Broker]\nhost = localhost\n", ""},
        {busAt + "[Broker]\nhost = ::1\n", ""},
        {busAt + "[Broker]\nhost = fe80::1%lo\n", ""},
        {busAt + "[Broker]\nclient id = a\tb\n", "line 7: client id = a\tb: a value of at most 65535 bytes"},
        {busAt + "[Broker]\nusername = x\xC2\x85y\n", "line 7: username = x\xC2\x85y"},
        {busAt + "[Broker]\nclient id = měřicí-stanice\n", ""},
        {"[Gateway]\nname = " + longName + "\n[Bus b]\nkind = lan\nmodules = 1\n",
         "line 2: the topics of [Bus b] would be 70021 bytes, beyond MQTT's 65535"},
        {busAt + "[Broker]\nclient id = " + std::string(65530, 'c') + "\n",
         "line 7: the client id of [Bus b] would be 65536 bytes"},
        {"[Gateway]\nname = p\n[Bus " + std::string(65520, 'b') + "]\nkind = lan\nmodules = 1\n",
         "line 3: the topics"},
        {"[Gateway]\nname = p\n[Bus " + std::string(65000, 'b') + "]\nkind = lan\nmodules = 1\n", ""},
        {busAt + "[Broker]\nconnect timeout = 0\n", "line 7: connect timeout = 0: a whole number 1..300"},
        {busAt + "[Broker]\nconnect timeout = 12\n", ""},
        // A password goes in clear only where it is written that it may.
        {busAt + "[Broker]\nusername = gw\npassword file = /pw\n",
         "line 8: the password would go to the broker in clear"},
        {busAt + "[Broker]\ntls = off\nport = 8883\nusername = gw\npassword file = /pw\n",
         "line 10: the password would go"},
        {busAt + "[Broker]\nusername = gw\npassword file = /pw\nplaintext password = yes\n", ""},
        {busAt + "[Broker]\nport = 8883\nusername = gw\npassword file = /pw\n", ""},
        {busAt + "[Broker]\ntls = on\nusername = gw\npassword file = /pw\n", ""},
        {busAt + "[Broker]\nusername = gw\n", ""}, // a name alone is no secret
        {busAt + "[Broker]\npassword file = /pw\nplaintext password = yes\n",
         "line 7: [Broker] has a password file but no username"},
    };
    for (const auto &c : cases) {
        std::string error;
        const auto config = ParseGateConfig(c.Text, error);
        // Some texts are tens of thousands of bytes long, so failure output shows the first 200.
        const std::string shown = c.Text.substr(0, 200);
        if (c.Error.empty()) {
            // An accepted case ends here: there is no error text to compare, and an empty expected
            // text would be found in any message.
            EXPECT_TRUE(config) << shown << "\ngave: " << error;
            continue;
        }
        EXPECT_FALSE(config) << shown;
        EXPECT_NE(error.find(c.Error), std::string::npos) << shown << "\ngave: " << error.substr(0, 300);
    }
}

// The IP version is worked out for each bus from the form of its address, so one configuration can
// mix both.
TEST(GateConfigTest, AnIpv6ConverterIsReachedOverIpv6)
{
    std::string error;
    const auto config =
        ParseGateConfig("[Gateway]\nname = p\n[Bus b]\nkind = lan\nip = fd00::99\nmodules = 1\n"
                        "[Bus c]\nkind = lan\nip = 10.0.0.1\nmodules = 1\n",
                        error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->Buses[0].IpVersion, 6);
    EXPECT_EQ(config->Buses[1].IpVersion, 4);
    // There is no [Broker] section in this text, so this is the default timeout.
    EXPECT_EQ(config->Broker.ConnectTimeout, std::chrono::seconds(5));
}

// The files the configuration names, on a real file system.
class GateFilesTest : public ::testing::Test {
protected:
    // Makes a small file with exactly the given permission bits and returns its path. The mode is
    // set by chmod after writing, because the mode of a newly created file would be cut by the
    // umask.
    std::string File(const std::string &name, mode_t mode)
    {
        const auto path = Folder.Path() / name;
        // The unnamed stream is destroyed at the end of this statement, so the content is written
        // and the file closed before its mode changes.
        std::ofstream(path) << "-----BEGIN CERTIFICATE-----\n";
        ::chmod(path.c_str(), mode);
        return path.string();
    }

    // Runs both stages, the parser first and then the check of the files, and returns an empty
    // string when both accept. A refusal by the parser is marked with "parse: ", so that a failing
    // test shows which stage spoke.
    std::string Check(const std::string &text)
    {
        std::string error;
        const auto config = ParseGateConfig(text, error);
        if (!config)
            return "parse: " + error;
        return CheckGateFiles(*config, error) ? std::string() : error;
    }

    TemporaryFolder Folder;
};

TEST_F(GateFilesTest, TlsFilesMustBeThereAndTheKeyPrivate)
{
    const std::string ca = File("ca.crt", 0644);
    const std::string cert = File("client.crt", 0644);
    const std::string key = File("client.key", 0600);
    // Differs from the accepted key by one bit, read permission for the group, which is enough for
    // a refusal. The certificates may be readable by everyone.
    const std::string openKey = File("open.key", 0640);
    const std::string fifo = (Folder.Path() / "fifo").string();
    // Without the FIFO the case below would be refused for a missing file, not for its type, so
    // the test stops here if it cannot be made.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string head = "[Gateway]\nname = p\n[Bus b]\nkind = lan\nmodules = 1\n[Broker]\nport = 8883\n";
    const struct {
        std::string Keys;
        std::string Error;
    } cases[] = {
        {"ca file = " + ca + "\ncert file = " + cert + "\nkey file = " + key + "\n", ""},
        {"ca file = /nonexistent/ca.crt\n", "line 8: ca file /nonexistent/ca.crt: No such file or directory"},
        {"ca file = " + ca + "\ncert file = /nonexistent/c.crt\n",
         "line 9: cert file /nonexistent/c.crt: No such"},
        {"ca file = " + Folder.Path().string() + "\n",
         "line 8: ca file " + Folder.Path().string() + ": not a regular file"},
        {"ca file = " + fifo + "\n", "line 8: ca file " + fifo + ": not a regular file"},
        {"cert file = " + cert + "\nkey file = " + openKey + "\n",
         "line 9: key file " + openKey + ": refused, the group or others"},
        // Without TLS the files are not used, so they are not asked for.
        {"tls = off\nca file = /nonexistent/ca.crt\n", ""},
    };
    // The texts are built from real paths in the temporary folder, so the expected messages
    // contain those paths too.
    for (const auto &c : cases) {
        const std::string error = Check(head + c.Keys);
        if (c.Error.empty())
            EXPECT_EQ(error, "") << c.Keys;
        else
            EXPECT_NE(error.find(c.Error), std::string::npos) << c.Keys << "\ngave: " << error;
    }
}

TEST_F(GateFilesTest, ABusHasASerialDeviceOfItsOwn)
{
    kvsim::test::TestDriverFolder drivers("libkcom310.so");
    // COM7 is mapped to a link that leads to COM1's device: the same device by two names.
    const auto link = Folder.Path() / "tty-link";
    // A symbolic link can be made whether or not its target exists.
    std::filesystem::create_symlink("/dev/ttyS0", link);
    drivers.MapComPort(7, link);
    const std::string gateway = "[Gateway]\nname = p\n";
    const auto bus = [](const std::string &name, const std::string &keys) {
        return "[Bus " + name + "]\nmodules = 1\n" + keys;
    };
    // The same port number clashes, and so does another number that leads to the same device. Two
    // LAN buses with the same UDP port are accepted, as they share no serial device.
    const struct {
        std::string Text;
        std::string Error;
    } cases[] = {
        {gateway + bus("a", "kind = com\nport = 1\n") + bus("b", "kind = com\nport = 1\n"),
         "line 7: [Bus b] uses /dev/ttyS0, as [Bus a] on line 3 does"},
        {gateway + bus("a", "kind = com\nport = 1\n") + bus("b", "kind = com\nport = 7\n"),
         "[Bus b] uses /dev/ttyS0"},
        {gateway + bus("a", "kind = com\nport = 1\n") + bus("b", "kind = com\nport = 2\n"), ""},
        {gateway + bus("a", "kind = lan\nudp port = 5000\n") + bus("b", "kind = lan\nudp port = 5000\n"), ""},
    };
    for (const auto &c : cases) {
        const std::string error = Check(c.Text);
        if (c.Error.empty())
            EXPECT_EQ(error, "") << c.Text;
        else
            EXPECT_NE(error.find(c.Error), std::string::npos) << c.Text << "\ngave: " << error;
    }
}

// A FIFO given as the password file is refused at once; opened for reading it would wait for a
// writer forever.
TEST_F(GateFilesTest, AFifoPasswordFileDoesNotHang)
{
    const std::string fifo = (Folder.Path() / "password").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The read runs on a thread of its own, so a blocked open cannot stop the test from noticing
    // it after five seconds.
    auto read = std::async(std::launch::async, [&] {
        std::string error;
        return ReadSecretFile(fifo, error) ? std::string("read") : error;
    });
    // On a timeout the writing end is opened for a moment, which lets the blocked reader go on.
    // This has to happen before FAIL returns: the destructor of a future from std::async waits for
    // its thread, and the test would hang there.
    if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Frees the reader so that the test ends.
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        FAIL() << "reading the FIFO hangs";
    }
    EXPECT_NE(read.get().find("not a regular file"), std::string::npos);
}

TEST(ChangeFilterTest, PublishesBeyondTheDeadbandAndAtMaxAge)
{
    using namespace std::chrono_literals;
    // A deadband of 0.1 and a maximum age of 10 s. Readings are compared with the last published
    // value, not with the last reading.
    TChangeFilter filter(0.1, 10s);
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    EXPECT_TRUE(filter.Take(1.0, true, t0));        // the first reading
    EXPECT_FALSE(filter.Take(1.05, true, t0 + 1s)); // within the deadband
    // 0.15 away from the published 1.0. The reading of 1.05 was held back and did not become the
    // reference.
    EXPECT_TRUE(filter.Take(1.15, true, t0 + 2s));  // beyond it
    EXPECT_FALSE(filter.Take(1.06, true, t0 + 3s)); // within it of the last published
    EXPECT_TRUE(filter.Take(1.06, false, t0 + 4s)); // quality changed
    // Age counts from the last publication, here the quality change at 4 s: at 13 s it is 9 s, at
    // 14 s it reaches the 10 s.
    EXPECT_FALSE(filter.Take(1.06, false, t0 + 13s));
    EXPECT_TRUE(filter.Take(1.06, false, t0 + 14s)); // max age
}

TEST(ChangeFilterTest, ReachingAnEndOfTheScaleIsAChangeOfQuality)
{
    using namespace std::chrono_literals;
    // The deadband of 0.5 is wider than any step below, and 60 s is never reached, so a change of
    // the scale limit is the one reason left to publish after the first reading.
    TChangeFilter filter(0.5, 60s);
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    EXPECT_TRUE(filter.Take(19.9, true, TScaleLimit::Within, t0));
    EXPECT_TRUE(filter.Take(20.1, true, TScaleLimit::Over, t0 + 1s)); // within the deadband
    EXPECT_FALSE(filter.Take(20.2, true, TScaleLimit::Over, t0 + 2s));
    // Coming back inside the scale counts as a change too, though 19.95 is just 0.15 from the
    // published 20.1.
    EXPECT_TRUE(filter.Take(19.95, true, TScaleLimit::Within, t0 + 3s));
}

TEST(PayloadsTest, ValuesAndWordsAsTheWindowsShowThem)
{
    const auto time = std::chrono::system_clock::now();
    EXPECT_NE(
        AnalogPayload(12.34f, 3, "mA", {}, time, true).find("{\"v\": 12.340, \"unit\": \"mA\", \"t\": \""),
        std::string::npos);
    // A large value is written with an exponent and five significant digits: 123456 becomes
    // 1.2346E5.
    EXPECT_NE(AnalogPayload(123456.0f, 0, "V", {}, time, false).find("\"v\": 1.2346E5"), std::string::npos);
    // Negative zero loses its sign, so a reader does not see -0.00.
    EXPECT_NE(AnalogPayload(-0.0f, 2, "V", {}, time, false).find("\"v\": 0.00, "), std::string::npos);
    EXPECT_NE(AnalogPayload(1, 0, "V", {}, time, false).find("\"q\": \"bad\"}"), std::string::npos);

    std::string error;
    // Maps 4..20 mA to 0..6 bar, so one mA is 0.375 bar.
    const TInputNames pressure{ParseInputScale("4..20 mA -> 0..6 bar", error), "PT-101"};
    // 12.133 mA gives (12.133 - 4) * 0.375 = 3.049875, shown as 3.0499. Outside the scale the
    // value stops at its end, 0 for 3.2 mA and 6 for 21 mA, while raw keeps what was measured.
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
    // Searching backwards from position 0 can match at the start alone, so this compares a prefix
    // and leaves out the changing time.
    for (const auto &c : scaled)
        EXPECT_EQ(AnalogPayload(c.Measured, 3, "mA", pressure, time, c.Good).rfind(c.Expected, 0), 0u)
            << AnalogPayload(c.Measured, 3, "mA", pressure, time, c.Good);
    // The clamped value looks like a proper 0 bar, so the quality has to tell that the input was
    // below 4 mA.
    EXPECT_NE(AnalogPayload(3.2f, 3, "mA", pressure, time, true).find("\"q\": \"under range\"}"),
              std::string::npos);
    EXPECT_NE(AnalogPayload(21.0f, 3, "mA", pressure, time, true).find("\"q\": \"over range\"}"),
              std::string::npos);
    // A bad reading outranks the range: the same 21 mA is no longer reported as over range.
    EXPECT_NE(AnalogPayload(21.0f, 3, "mA", pressure, time, false).find("\"q\": \"bad\"}"),
              std::string::npos);
    // An input that measures in another unit than its scale is published as measured.
    EXPECT_EQ(AnalogPayload(2.5f, 3, "V", pressure, time, true)
                  .rfind("{\"v\": 2.500, \"unit\": \"V\", \"tag\": \"PT-101\", ", 0),
              0u);
    // Named bits are written out whether set or clear, so FN appears with 0.
    EXPECT_NE(StatusRegisterPayload({0x74, 0, 0, 0}, time, true)
                  .find("\"bits\": {\"FN\": 0, \"PRF\": 1, \"PWR\": 1, \"RST\": 1, \"ERR24\": 1}"),
              std::string::npos);
    // The first byte is the lowest: 0x01 in front and 0x80 at the end give 0x80000001.
    EXPECT_NE(DigitalInputsPayload({0x01, 0x00, 0x00, 0x80}, time, true).find("\"hex\": \"0x80000001\""),
              std::string::npos);
}

TEST(PayloadsTest, DoutRequestsTakeAWholeWordOnly)
{
    // A request is taken whole or not at all. 4294967295 is the largest word, and one more is
    // refused instead of wrapping to 0; blanks around the payload are ignored, and an object must
    // have the key v.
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
    // The pause doubles from 1 s; after 8 s it would be 16 s, but the longest allowed is 10 s, and
    // it stays there.
    for (const auto pause : {1s, 2s, 4s, 8s, 10s, 10s}) {
        backoff.Unanswered(now);
        EXPECT_EQ(backoff.CurrentPause(), pause);
        EXPECT_FALSE(backoff.Due(now + pause - 1ms));
        // Moves on by the whole pause, so the next silence is noted exactly when the module was
        // due to be asked again.
        now += pause;
        EXPECT_TRUE(backoff.Due(now));
    }
    backoff.Answered();
    EXPECT_FALSE(backoff.Active());
    backoff.Unanswered(now);
    EXPECT_EQ(backoff.CurrentPause(), 1s); // a new silence starts short again
}

TEST(GateConfigTest, ListsOfBrokersPairUp)
{
    // A single port serves every host and a single host takes every port, while lists of equal
    // length are paired by position. With no port the default is 1883.
    const struct {
        std::string Keys;
        std::vector<std::string> Servers;
    } cases[] = {
        {"host = a.example, b.example\nport = 8883\n", {"a.example:8883", "b.example:8883"}},
        {"host = 127.0.0.1\nport = 1884, 1885\ntls = off\n", {"127.0.0.1:1884", "127.0.0.1:1885"}},
        {"host = a.example,b.example\nport = 8883, 8884\n", {"a.example:8883", "b.example:8884"}},
        {"host = a.example\n", {"a.example:1883"}},
    };
    for (const auto &c : cases) {
        std::string error;
        const auto config = ParseGateConfig(Minimal + "[Broker]\n" + c.Keys, error);
        ASSERT_TRUE(config) << c.Keys << error;
        std::vector<std::string> servers;
        for (const TBrokerAddress &server : config->Broker.Servers())
            servers.push_back(server.Host + ":" + std::to_string(server.Port));
        // The order is compared as well as the content: the servers come out as the configuration
        // lists them.
        EXPECT_EQ(servers, c.Servers) << c.Keys;
    }
}

TEST(MetricsTest, ListensOnTheLoopbackUnlessToldOtherwise)
{
    // A port alone binds to the loopback, so other machines are let in just where an address says
    // so. An IPv6 address needs brackets to set its colons apart from the one before the port;
    // they are not part of the host.
    const struct {
        std::string Text;
        std::string Host;
        int Port;
    } cases[] = {{"9108", "127.0.0.1", 9108}, {"0.0.0.0:9100", "0.0.0.0", 9100}, {"[::1]:9108", "::1", 9108}};
    for (const auto &c : cases) {
        const auto address = ParseListenAddress(c.Text);
        ASSERT_TRUE(address) << c.Text;
        EXPECT_EQ(address->Host, c.Host);
        EXPECT_EQ(address->Port, c.Port);
    }
}

TEST(MetricsTest, EachFamilyOnceWithEveryBusUnderIt)
{
    TBusMetrics line1{"line1", {}, 10, 1, 2, 3, {{1, true}, {2, false}}};
    line1.Link.Exchanges = 7;
    line1.Link.Replies = 3;
    // Two replies go to the first time slot and one to the last, which makes the three replies set
    // above. The page adds the slots up, so 0.001 and 0.002 both show 2, and +Inf shows 3, equal
    // to the count.
    line1.Link.RepliesByTime[0] = 2;
    line1.Link.RepliesByTime.back() = 1;
    // Microseconds are published as seconds with six decimals: 1500500 becomes 1.500500.
    line1.Link.TotalReplyTime = std::chrono::microseconds(1'500'500);
    // The quote in this bus name has to be escaped in labels, or it would end the label value
    // early.
    TBusMetrics quoted{"a\"b", {}, 0, 0, 0, 0, {}};
    const std::string page = MetricsPage({4, {{"line1", true}, {"a\"b", false}}},
                                         {{"line1", BusSamples(line1)}, {"a\"b", BusSamples(quoted)}});
    // The heading stands once, directly followed by the samples of both buses. They come out
    // sorted by label, as line1 was passed in first but is printed second.
    EXPECT_NE(page.find("# TYPE kvgate_exchanges_total counter\nkvgate_exchanges_total{bus=\"a\\\"b\"} 0\n"
                        "kvgate_exchanges_total{bus=\"line1\"} 7\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("kvgate_reply_seconds_bucket{bus=\"line1\",le=\"0.001\"} 2\n"
                        "kvgate_reply_seconds_bucket{bus=\"line1\",le=\"0.002\"} 2\n"),
              std::string::npos);
    EXPECT_NE(page.find("kvgate_reply_seconds_bucket{bus=\"line1\",le=\"+Inf\"} "
                        "3\nkvgate_reply_seconds_sum{bus=\"line1\"} "
                        "1.500500\nkvgate_reply_seconds_count{bus=\"line1\"} 3\n"),
              std::string::npos);
    EXPECT_NE(page.find("kvgate_module_online{bus=\"line1\",address=\"2\"} 0\n"), std::string::npos);
    EXPECT_NE(page.find("kvgate_bus_running{bus=\"a\\\"b\"} 0\n"), std::string::npos);
    EXPECT_NE(page.find("kvgate_gateway_broker_connects_total 4\n"), std::string::npos);
    // Counts the type headings of the page. Two buses supply samples, so a heading written for
    // each bus would push the number beyond 12.
    std::size_t types = 0;
    for (std::size_t at = page.find("# TYPE"); at != std::string::npos; at = page.find("# TYPE", at + 1))
        ++types;
    EXPECT_EQ(types, 12u);
}

TEST(ReloadTest, RestartsWhatChangedOnly)
{
    // Two buses, a and b, run before the reload; every case below is compared with this text.
    const std::string before =
        "[Gateway]\nname = p\n[Bus a]\nkind = lan\nmodules = 1\n[Bus b]\nkind = lan\nmodules = 2\n";
    // A changed bus is restarted, and a renamed one is stopped and started under its new name,
    // even if just the case differs, as in b and B. A change in [Gateway] or [Broker] concerns
    // both buses, so Everything is set and both are restarted.
    const struct {
        std::string After;
        bool Everything;
        std::vector<std::string> Stop, Restart, Start;
    } cases[] = {
        // Comments, blank lines, the order and case of keys: the same.
        {"; new\n[Gateway]\nname = p\n\n[Bus a]\nMODULES = 1\nkind = lan\n[Bus b]\nkind = lan\nmodules = 2\n",
         false,
         {},
         {},
         {}},
        {"[Gateway]\nname = p\n[Bus a]\nkind = lan\nmodules = 1\n[Bus b]\nkind = lan\nmodules = 2,3\n",
         false,
         {},
         {"b"},
         {}},
        {"[Gateway]\nname = p\n[Bus a]\nkind = lan\nmodules = 1\n[Bus c]\nkind = lan\nmodules = 2\n",
         false,
         {"b"},
         {},
         {"c"}},
        {"[Gateway]\nname = p\n[Bus a]\nkind = lan\nmodules = 1\n[Bus B]\nkind = lan\nmodules = 2\n",
         false,
         {"b"},
         {},
         {"B"}},
        {"[Gateway]\nname = p\nmax age = 5\n[Bus a]\nkind = lan\nmodules = 1\n[Bus b]\nkind = lan\nmodules = "
         "2\n",
         true,
         {},
         {"a", "b"},
         {}},
        {before + "[Broker]\nport = 1884\n", true, {}, {"a", "b"}, {}},
    };
    std::string error;
    const auto old = ParseGateConfig(before, error);
    ASSERT_TRUE(old) << error;
    for (const auto &c : cases) {
        const auto fresh = ParseGateConfig(c.After, error);
        ASSERT_TRUE(fresh) << c.After << error;
        // The plan gets both the parsed configurations and their texts, so each pair has to belong
        // together.
        const TReloadPlan plan = PlanReload(*old, before, *fresh, c.After);
        EXPECT_EQ(plan.Everything, c.Everything) << c.After;
        EXPECT_EQ(plan.Stop, c.Stop) << c.After;
        EXPECT_EQ(plan.Restart, c.Restart) << c.After;
        EXPECT_EQ(plan.Start, c.Start) << c.After;
    }
}

// Decides which retained discovery messages on the broker still fit the configuration. Names that
// contain the characters used in building the topics are chosen deliberately.
TEST(HomeAssistantDiscoveryTest, KeepsTheConfigMessagesTheConfigurationStillHas)
{
    std::string error;
    const auto config = ParseGateConfig("[Gateway]\nname = p.1\nhome assistant = yes\n[Bus l_1]\nkind = lan\n"
                                        "modules = 2,12\ndin period = 100\nhome assistant din = 3\n",
                                        error);
    ASSERT_TRUE(config) << error;
    const TBusConfig &bus = config->Buses[0];
    // Stands in for what is known of the modules: module 2 has four analog inputs, and for the
    // rest no number is known yet.
    const auto inputs = [](std::uint8_t address) -> std::optional<int> {
        return address == 2 ? std::optional<int>(4) : std::nullopt; // 12 not identified yet
    };
    // Names are escaped within the topic: the dot of p.1 becomes _d, and the underscore of l_1
    // becomes _u. A plain hyphen is thus left to separate gateway and bus.
    const std::string node = "homeassistant/sensor/kvgate-p_d1-l_u1/";
    EXPECT_EQ(BusDiscoveryFilter(*config, bus), "homeassistant/+/kvgate-p_d1-l_u1/+/config");
    // A message is unwanted when it belongs to this bus but its module, input, bit or component no
    // longer matches. With inputs din = 3 chosen, din3 stays and din4 goes. A topic of another bus
    // is kept, since judging it is not this bus's business.
    const struct {
        std::string Topic;
        bool Wanted;
    } cases[] = {
        {node + "2-ain3/config", true},
        {node + "2-ain4/config", false}, // beyond the module's four inputs
        {node + "12-ain7/config", true}, // kept until the module is identified
        {node + "5-ain0/config", false}, // a module no longer listed
        {node + "300-ain0/config", false},
        {"homeassistant/binary_sensor/kvgate-p_d1-l_u1/12-din3/config", true},
        {"homeassistant/binary_sensor/kvgate-p_d1-l_u1/12-din4/config", false},
        {"homeassistant/binary_sensor/kvgate-p_d1-l_u1/2-status6/config", false},
        {"homeassistant/sensor/kvgate-p_d1-l_u1/2-din3/config", false}, // not a sensor
        {"homeassistant/sensor/kvgate-p_d1-other/5-ain0/config", true}, // another bus's
    };
    for (const auto &c : cases)
        EXPECT_EQ(BusDiscoveryWanted(*config, bus, c.Topic, inputs), c.Wanted) << c.Topic;
    // The gateway part matches, but no bus named gone is configured, so the message is left over
    // from a removed bus.
    EXPECT_TRUE(OfRemovedBus(*config, "homeassistant/sensor/kvgate-p_d1-gone/2-ain0/config"));
    EXPECT_FALSE(OfRemovedBus(*config, "homeassistant/sensor/kvgate-p_d1-l_u1/2-ain0/config"));
    // This is the gateway's own status, with no bus part in its node name, so it must not be taken
    // for a removed bus.
    EXPECT_FALSE(OfRemovedBus(*config, "homeassistant/binary_sensor/kvgate-p_d1/status/config"));
    // A hyphen inside a name is written _h, so the gateway p.1-2 gives p_d1_h2 and is not mistaken
    // for gateway p.1 with a bus whose name starts with 2. Its messages must be left alone.
    EXPECT_FALSE(
        OfRemovedBus(*config, "homeassistant/sensor/kvgate-p_d1_h2-x/2-ain0/config")); // gateway p.1-2
}

} // namespace
