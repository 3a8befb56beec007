#include "tests/cli/KvctlFixture.h"

#include "tests/platform/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace {

using testing::HasSubstr;
using testing::Not;

std::string Replaced(std::string text, const std::string &from, const std::string &to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in\n" << text;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

class KvctlTransportTest : public KvctlTest, public testing::WithParamInterface<TServed> {};

TEST_P(KvctlTransportTest, EverySubcommandReachesTheModuleThroughTheRealDriver)
{
    Serve(GetParam(), {"--module", "KV-430:1", "--ain", "0=2.5", "--ain-list", "2=0,9.5", "--din", "0x201"});

    const TKvctlRun identity = Run({"identify", "--json"});
    EXPECT_EQ(identity.Exit, 0) << identity.Err;
    EXPECT_THAT(identity.Out,
                HasSubstr("\"name\": \"KV-430   v.1.05\", \"model\": \"KV-430\", \"version\": \"1.05\", "
                          "\"address\": 1, \"speed\": 9600"));

    // The scripted calibration takes the list's two samples: 0 V shorted, then 9.5 V applied.
    const TKvctlRun calibrated = Run({"calibrate", "--input", "2", "--range", "0", "--applied", "9,5",
                                      "--yes", "--save", File("ain2.ini").string()});
    EXPECT_EQ(calibrated.Exit, 0) << calibrated.Err;
    EXPECT_THAT(calibrated.Out, HasSubstr("block 30, bytes 128..134 verified:"));
    EXPECT_THAT(calibrated.Out, HasSubstr("Vstup zkalibrován."));
    EXPECT_THAT(ReadBytes(File("ain2.ini")), HasSubstr("VerifiedBytes="));

    const TKvctlRun analog =
        Run({"read", "analog", "--every", "0", "--count", "2", "--csv", File("a.csv").string()});
    EXPECT_EQ(analog.Exit, 0) << analog.Err;
    // Each input carries its converter's factory error; the calibrated AIN2 reads what was applied.
    EXPECT_TRUE(std::regex_search(analog.Out, std::regex(R"(Z  AIN0 2\.5\d\d V  AIN1 \d\.\d{3} V  AIN2 )")))
        << analog.Out;
    const std::string csv = ReadBytes(File("a.csv"));
    EXPECT_THAT(csv, HasSubstr("time,AIN0,AIN1,AIN2,AIN3,AIN4,AIN5,AIN6,AIN7\n"));
    EXPECT_TRUE(std::regex_search(csv, std::regex(R"(\n\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z,2\.5\d\d V,)")))
        << csv;
    EXPECT_TRUE(std::regex_search(csv, std::regex(R"(,9\.(49\d|50\d) V,)"))) << csv;

    const TKvctlRun digital = Run({"read", "digital"});
    EXPECT_EQ(digital.Exit, 0) << digital.Err;
    EXPECT_EQ(digital.Out,
              "0xFFFFFDFE DIN1 DIN2 DIN3 DIN4 DIN5 DIN6 DIN7 DIN8 DIN10 DIN11 DIN12 DIN13 DIN14 DIN15 "
              "DIN16 DIN17 DIN18 DIN19 DIN20 DIN21 DIN22 DIN23 DIN24 DIN25 DIN26 DIN27 DIN28 DIN29 DIN30 "
              "DIN31\n")
        << "the inputs come through the negation mask";
    EXPECT_EQ(Run({"read", "status"}).Out, "0x00000030 PWR RST\n");
    EXPECT_EQ(Run({"read", "status", "--clear"}).Out, "0x00000000\n");
    const TKvctlRun written = Run({"write", "outputs", "0,9"});
    EXPECT_EQ(written.Exit, 0) << written.Err;
    EXPECT_EQ(written.Out, "Data zapsána\n");

    // get, edit, set, and then nothing differs.
    const auto saved = File("kv430.ini");
    ASSERT_EQ(Run({"config", "get", saved.string()}).Exit, 0);
    const std::string original = ReadBytes(saved);
    EXPECT_THAT(original, HasSubstr("Model=KV-430"));
    WriteBytes(saved, Replaced(Replaced(original, "AinRange3=0", "AinRange3=2"), "DoutInitial=0x00000000",
                               "DoutInitial=0x00010001"));
    const TKvctlRun dry = Run({"config", "set", saved.string(), "--dry-run"});
    EXPECT_EQ(dry.Exit, 0) << dry.Err;
    EXPECT_THAT(dry.Out, HasSubstr("would write AinRange3"));
    EXPECT_THAT(Run({"config", "diff", saved.string()}).Out, HasSubstr("AinRange3"))
        << "a dry run writes nothing";
    const TKvctlRun set = Run({"config", "set", saved.string()});
    EXPECT_EQ(set.Exit, 0) << set.Err;
    EXPECT_THAT(set.Out, HasSubstr("3 bytes written and verified"));
    const TKvctlRun diff = Run({"config", "diff", saved.string()});
    EXPECT_EQ(diff.Exit, 0) << diff.Err;
    EXPECT_EQ(diff.Out, "");
    const TKvctlRun cloned = Run({"config", "clone", saved.string(), "--to", "1"});
    EXPECT_EQ(cloned.Exit, 0) << cloned.Err;
    EXPECT_EQ(cloned.Out, "address 1: KV-430   v.1.05\naddress 1: done\n") << "nothing left to write";

    const TKvctlRun scan = Run({"scan", "--addresses", "0-3", "--speeds", "9600", "--json"});
    EXPECT_EQ(scan.Exit, 0) << scan.Err;
    EXPECT_THAT(scan.Out,
                HasSubstr("{\"address\": 1, \"speed\": 9600, \"name\": \"KV-430   v.1.05\", \"code\": 0}"));
}

std::string TransportName(const testing::TestParamInfo<TServed> &served)
{
    switch (served.param) {
    case TServed::Modbus:
        return "ModbusRtu";
    case TServed::Udp:
        return "Udp";
    default:
        return "Vexlink2";
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, KvctlTransportTest,
                         testing::Values(TServed::Vexlink2, TServed::Modbus, TServed::Udp), TransportName);

TEST_F(KvctlTest, ScanFindsModulesAtMixedAddressesAndSpeedsOnOneBus)
{
    Serve(TServed::Vexlink2, {"--speed-bound", "--module", "KV-430:3@19200", "--module", "KV-232:77@9600",
                              "--module", "KV-230:205@115200"});
    const std::vector<std::string> plan{"scan", "--addresses", "0-9,70-79,200-209", "--speeds",
                                        "9600,19200,115200"};

    std::vector<std::string> json = plan;
    json.push_back("--json");
    const TKvctlRun found = Run(json);
    EXPECT_EQ(found.Exit, 0) << found.Err;
    EXPECT_EQ(found.Out,
              "[\n"
              "  {\"address\": 77, \"speed\": 9600, \"name\": \"KV-232   v.1.05\", \"code\": 0},\n"
              "  {\"address\": 3, \"speed\": 19200, \"name\": \"KV-430   v.1.05\", \"code\": 0},\n"
              "  {\"address\": 205, \"speed\": 115200, \"name\": \"KV-230   v.1.05\", \"code\": 0}\n"
              "]\n");
    EXPECT_EQ(found.Err, "") << "no progress bar into a pipe";

    std::vector<std::string> first = plan;
    first.push_back("--first");
    const TKvctlRun one = Run(first);
    EXPECT_EQ(one.Exit, 0) << one.Err;
    EXPECT_EQ(one.Out, "ADDRESS  SPEED    MODULE\n77       9600     KV-232   v.1.05\n");

    const TKvctlRun none = Run({"scan", "--addresses", "10-12", "--speeds", "9600"});
    EXPECT_EQ(none.Exit, 5);
}

// Nothing obliges a module to repeat the memory address around the byte: one that answers with
// zeros there is calibrated and configured over Modbus RTU, every byte verified by its read-back.
TEST_F(KvctlTest, AModuleThatAnswersMemoryCommandsWithZerosIsConfiguredOverModbus)
{
    Serve(TServed::Modbus, {"--module", "KV-430:1", "--memory-replies", "zeros", "--ain-list", "2=0,9.5"});
    const TKvctlRun calibrated =
        Run({"calibrate", "--input", "2", "--range", "0", "--applied", "9,5", "--yes"});
    EXPECT_EQ(calibrated.Exit, 0) << calibrated.Err;
    EXPECT_THAT(calibrated.Out, HasSubstr("block 30, bytes 128..134 verified:"));

    const auto saved = File("kv430.ini");
    ASSERT_EQ(Run({"config", "get", saved.string()}).Exit, 0);
    WriteBytes(saved, Replaced(Replaced(ReadBytes(saved), "AinRange3=0", "AinRange3=2"),
                               "DinNegation=0xFFFFFFFF", "DinNegation=0x0000FF00"));
    const TKvctlRun set = Run({"config", "set", saved.string()});
    EXPECT_EQ(set.Exit, 0) << set.Err;
    EXPECT_THAT(set.Out, HasSubstr("4 bytes written and verified"));
    const TKvctlRun diff = Run({"config", "diff", saved.string()});
    EXPECT_EQ(diff.Exit, 0) << diff.Err;
    EXPECT_EQ(diff.Out, "");
}

// The search waits only briefly at a silent address; a module that answered it is identified with
// the link's usual timeout, so replies held back by a USB adapter still name it.
TEST_F(KvctlTest, ScanNamesAModuleWhoseIdentificationAnswersLate)
{
    Serve(TServed::Modbus, {"--module", "KV-430:2", "--fault", "delay:command=200,skip=1,ms=30"});
    const TKvctlRun scan = Run({"scan", "--addresses", "0-3", "--speeds", "9600", "--json"});
    EXPECT_EQ(scan.Exit, 0) << scan.Err;
    EXPECT_THAT(scan.Out,
                HasSubstr("{\"address\": 2, \"speed\": 9600, \"name\": \"KV-430   v.1.05\", \"code\": 0}"));
}

TEST_F(KvctlTest, CloneReportsTheModuleThatFailedAndLeavesTheOthersDone)
{
    Serve(TServed::Vexlink2,
          {"--module", "KV-430:5", "--module", "KV-430:6", "--faulty-cell", "0:2", "--module", "KV-430:7"});
    const auto file = File("fleet.ini");
    ASSERT_EQ(Run({"config", "get", file.string(), "--address", "5"}).Exit, 0);
    WriteBytes(file, Replaced(ReadBytes(file), "AinRange2=0", "AinRange2=3"));

    const TKvctlRun cloned = Run({"config", "clone", file.string(), "--to", "5-7"});
    EXPECT_EQ(cloned.Exit, 4) << cloned.Out << cloned.Err;
    EXPECT_THAT(cloned.Out, HasSubstr("address 5: done"));
    EXPECT_THAT(cloned.Out, HasSubstr("address 6: not done"));
    EXPECT_THAT(cloned.Out, HasSubstr("address 7: done"));
    EXPECT_THAT(cloned.Err, HasSubstr("address 6: Chyba"));
    EXPECT_EQ(Run({"config", "diff", file.string(), "--address", "5"}).Out, "");
    EXPECT_EQ(Run({"config", "diff", file.string(), "--address", "7"}).Out,
              "Address                (byte 63):   7 ->   5\n")
        << "the module keeps its own bus address and has the file's other settings";
}

TEST_F(KvctlTest, BadInputIsRefusedClearlyAndChangesNothing)
{
    Serve(TServed::Vexlink2, {"--module", "KV-430:1"});
    const auto original = File("original.ini");
    ASSERT_EQ(Run({"config", "get", original.string()}).Exit, 0);
    const std::string good = ReadBytes(original);
    const auto edited = [&](const std::string &name, const std::string &text) {
        WriteBytes(File(name), text);
        return File(name).string();
    };
    std::string changed = Replaced(good, "AinRange1=0", "AinRange1=3");

    struct Case {
        std::vector<std::string> Arguments;
        int Exit;
        std::string Message;
    };
    const std::vector<Case> cases{
        {{"frobnicate"}, 2, "unknown subcommand frobnicate"},
        {{"identify", "--address", "300"}, 2, "--address 300: a bus address 0..255"},
        {{"identify", "--speed", "1234"}, 2, "--speed 1234"},
        {{"read", "analog", "--every", "soon"}, 2, "--every"},
        {{"write", "outputs", "0x1FFFFFFFF"}, 2, "0x1FFFFFFFF"},
        {{"config", "set",
          edited("kv232.ini", Replaced(Replaced(changed, "KV-430", "KV-232"), "KV-430", "KV-232"))},
         1,
         "the file is for a KV-232, the module is a KV-430"},
        {{"config", "set", edited("short.ini", changed.substr(0, changed.find("DinNegation")))},
         1,
         "DinNegation is missing"},
        {{"config", "set", edited("broken.ini", Replaced(changed, "BaudCode=4", "BaudCode=fast"))},
         1,
         "BaudCode = fast is not a number 0..11"},
        {{"config", "set", File("absent.ini").string()}, 1, "no such file"},
        {{"identify", "--port", "9"}, 3, "kvctl: 1: Zařízení rozhraní nenalezeno"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Arguments.front() + " " + c.Message);
        const TKvctlRun run = Run(c.Arguments);
        EXPECT_EQ(run.Exit, c.Exit);
        EXPECT_THAT(run.Err, HasSubstr(c.Message));
        EXPECT_EQ(run.Out, "");
    }
    const TKvctlRun denied = RunAsNobody({"identify", "--port", "2"});
    EXPECT_EQ(denied.Exit, 3);
    EXPECT_THAT(denied.Err, HasSubstr("kvctl: 2: Zařízení rozhraní nelze otevřít"));

    const TKvctlRun unchanged = Run({"config", "diff", original.string()});
    EXPECT_EQ(unchanged.Exit, 0);
    EXPECT_EQ(unchanged.Out, "");

    const TKvctlRun help = Run({"config", "--help"});
    EXPECT_EQ(help.Exit, 0);
    EXPECT_THAT(help.Out, HasSubstr("Usage: kvctl config get FILE"));
}

} // namespace
