/*
 * Runs the kvctl program as a user would, against a simulated module, and checks its exit code,
 * both outputs and the files it leaves. Serve starts the simulator with the options a test needs,
 * Run and its variants start kvctl and return a TKvctlRun, and File names a path in the test's own
 * folder. Python and the PDF tools read the results independently of the program's own code.
 * Within a test the order of the runs matters: the module keeps what was written to it, a list of
 * input samples is used up by measuring, and the journal grows.
 */
#include "tests/cli/KvctlFixture.h"

#include "module/DeviceAccessText.h"
#include "module/OpenFailureHint.h"

#include "records/CalibrationJournal.h"
#include "tests/platform/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

using testing::HasSubstr;
using testing::Not;

// Replaces the first occurrence only; a text that stands twice, such as the model's name in a
// settings file, needs two nested calls. A text not found fails the test but comes back unchanged,
// so the remaining checks still run.
std::string Replaced(std::string text, const std::string &from, const std::string &to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in\n" << text;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Python's own readers, with nothing but the standard library: what a script of a user would use.
TKvctlRun Python(const std::string &script, const std::filesystem::path &file)
{
    // With -c the script itself takes no place among the arguments, so it finds the file's path in
    // sys.argv[1].
    kvsim::test::ChildProcess child({"/usr/bin/python3", "-c", script, file.string()});
    TKvctlRun run;
    // Wait gives no value for a process that did not end by itself, and Exit then keeps its
    // initial value.
    if (const auto exit = child.Wait(std::chrono::seconds(60)))
        run.Exit = *exit;
    run.Out = child.RemainingOutput();
    run.Err = child.ErrorOutput();
    return run;
}

// Prints the rows; fails unless every cell after the time is a plain number or empty.
constexpr const char *CsvCheck = R"(import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding='utf-8', newline='')))
assert rows[0][0] == 'Čas', rows[0]
for row in rows[1:]:
    assert len(row) == len(rows[0]), row
    [float(cell) for cell in row[1:] if cell != '']
print(len(rows) - 1)
)";

// Fails unless every line is one JSON object.
constexpr const char *JsonCheck = R"(import json, sys
for line in open(sys.argv[1], encoding='utf-8'):
    assert isinstance(json.loads(line), dict), line
)";

// getline drops the line ends and gives nothing after a final one, so "a\nb\n" is two lines and an
// empty text none. A last line without its line end counts as well, so this cannot show that an
// output was cut short; the tests that care look at the last character.
std::vector<std::string> LinesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs the same story once for each way of serving the module; the parameter says which.
class KvctlTransportTest : public KvctlTest, public testing::WithParamInterface<TServed> {};

TEST_P(KvctlTransportTest, EverySubcommandReachesTheModuleThroughTheRealDriver)
{
    // AIN0 has a fixed voltage, AIN2 a list that is used up sample by sample, and 0x201 sets the
    // digital inputs 0 and 9. The steps below share this one module, so calibrating, clearing the
    // status and writing the configuration each change what the later steps see.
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

    // Interval 0 takes the two readings one after the other without a pause. The same readings go
    // to standard output and to the CSV file, and both are checked.
    const TKvctlRun analog =
        Run({"read", "analog", "--every", "0", "--count", "2", "--csv", File("a.csv").string()});
    EXPECT_EQ(analog.Exit, 0) << analog.Err;
    // Each input carries its converter's factory error; the calibrated AIN2 reads what was applied.
    EXPECT_TRUE(std::regex_search(analog.Out,
                                  std::regex(R"([+-]\d\d:\d\d  AIN0 2\.5\d\d V  AIN1 \d\.\d{3} V  AIN2 )")))
        << analog.Out;
    const std::string csv = ReadBytes(File("a.csv"));
    EXPECT_THAT(csv,
                HasSubstr("Čas,AIN0 [V],AIN1 [V],AIN2 [V],AIN3 [V],AIN4 [V],AIN5 [V],AIN6 [V],AIN7 [V]\n"));
    EXPECT_TRUE(std::regex_search(
        csv, std::regex(R"(\n\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d,2\.5\d\d,)")))
        << csv;
    // The list of AIN2 is used up by now and its last voltage, 9.5 V, stays applied. A reading
    // from 9.490 to 9.509 shows that the calibration took effect.
    EXPECT_TRUE(std::regex_search(csv, std::regex(R"(,9\.(49\d|50\d),)"))) << csv;
    const TKvctlRun numbers = Python(CsvCheck, File("a.csv"));
    EXPECT_EQ(numbers.Exit, 0) << numbers.Err;
    // The script prints the number of rows below the heading, one for each of the two readings.
    EXPECT_EQ(numbers.Out, "2\n");
    // Each kind of reading goes through both formats. The JSON output is saved to a file first
    // because the script reads a file; the CSV run gives no --count, and one row is then expected.
    for (const char *kind : {"analog", "digital", "status"}) {
        const auto lines = File(std::string(kind) + ".jsonl");
        const TKvctlRun json = Run({"read", kind, "--count", "2", "--every", "0", "--json"});
        EXPECT_EQ(json.Exit, 0) << json.Err;
        EXPECT_EQ(LinesOf(json.Out).size(), 2u) << json.Out;
        WriteBytes(lines, json.Out);
        const TKvctlRun parsed = Python(JsonCheck, lines);
        EXPECT_EQ(parsed.Exit, 0) << parsed.Err;
        const auto table = File(std::string(kind) + ".csv");
        ASSERT_EQ(Run({"read", kind, "--csv", table.string()}).Exit, 0);
        EXPECT_EQ(Python(CsvCheck, table).Out, "1\n") << ReadBytes(table);
    }
    // The negation mask inverts every bit: 0x00000201 becomes 0xFFFFFDFE. The list of names
    // therefore lacks DIN0 and DIN9, the two inputs that are set.
    EXPECT_THAT(Run({"read", "digital", "--json"}).Out,
                HasSubstr("\"word\": \"0xFFFFFDFE\", \"bits\": [\"DIN1\""));

    const TKvctlRun digital = Run({"read", "digital"});
    EXPECT_EQ(digital.Exit, 0) << digital.Err;
    EXPECT_EQ(digital.Out,
              "0xFFFFFDFE DIN1 DIN2 DIN3 DIN4 DIN5 DIN6 DIN7 DIN8 DIN10 DIN11 DIN12 DIN13 DIN14 DIN15 "
              "DIN16 DIN17 DIN18 DIN19 DIN20 DIN21 DIN22 DIN23 DIN24 DIN25 DIN26 DIN27 DIN28 DIN29 DIN30 "
              "DIN31\n")
        << "the inputs come through the negation mask";
    // The flags are read before they are cleared, since the order cannot be turned round: 0x30 is
    // the two flags PWR and RST, and --clear prints the state with both gone.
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
    // The search text includes the remark after the semicolon and the new value has none, so the
    // file must be accepted with or without it.
    WriteBytes(saved, Replaced(Replaced(original, "AinRange3=0 ; 0 - 10V", "AinRange3=2"),
                               "DoutInitial=0x00000000", "DoutInitial=0x00010001"));
    const TKvctlRun dry = Run({"config", "set", saved.string(), "--dry-run"});
    EXPECT_EQ(dry.Exit, 0) << dry.Err;
    EXPECT_THAT(dry.Out, HasSubstr("would write AinRange3"));
    const TKvctlRun differing = Run({"config", "diff", saved.string()});
    EXPECT_EQ(differing.Exit, 1) << "as diff(1): the module and the file differ";
    EXPECT_THAT(differing.Out, HasSubstr("AinRange3")) << "a dry run writes nothing";
    const TKvctlRun set = Run({"config", "set", saved.string()});
    EXPECT_EQ(set.Exit, 0) << set.Err;
    // One byte for the range of AIN3 and two for the outputs: 0x00010001 differs from 0x00000000
    // in its first and third byte. Only bytes that differ are written and counted.
    EXPECT_THAT(set.Out, HasSubstr("3 bytes written and verified"));
    const TKvctlRun diff = Run({"config", "diff", saved.string()});
    EXPECT_EQ(diff.Exit, 0) << diff.Err;
    EXPECT_EQ(diff.Out, "");
    // The same file comes through standard input, so the comparison must again find nothing.
    EXPECT_EQ(RunWithInput(saved, {"config", "diff", "-"}).Out, "") << "- reads standard input";
    const TKvctlRun exported = Run({"config", "get", "-", "--json"});
    EXPECT_EQ(exported.Exit, 0) << exported.Err;
    EXPECT_THAT(exported.Out, HasSubstr("\"model\": \"KV-430\""));
    EXPECT_THAT(exported.Out, HasSubstr("\"ain_range3\": 2, "));
    EXPECT_THAT(exported.Out, HasSubstr("\"dout_initial\": \"0x00010001\""));
    WriteBytes(File("kv430.json"), exported.Out);
    EXPECT_EQ(Python(JsonCheck, File("kv430.json")).Exit, 0);
    // The target is the module that already holds these settings. Clone still names it and reports
    // it done, and lists no changed byte.
    const TKvctlRun cloned = Run({"config", "clone", saved.string(), "--to", "1"});
    EXPECT_EQ(cloned.Exit, 0) << cloned.Err;
    EXPECT_EQ(cloned.Out, "address 1: KV-430   v.1.05\naddress 1: done\n") << "nothing left to write";

    const TKvctlRun scan = Run({"scan", "--addresses", "0-3", "--speeds", "9600", "--json"});
    EXPECT_EQ(scan.Exit, 0) << scan.Err;
    EXPECT_THAT(scan.Out,
                HasSubstr("{\"address\": 1, \"speed\": 9600, \"name\": \"KV-430   v.1.05\", \"code\": 0}"));
}

// Gives the parameterised tests readable names. Google Test accepts only letters, digits and
// underscores there, so a name with a hyphen or a space would not do. The default branch covers
// Vexlink2.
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

// Samples of AIN2, one per measurement: two at each test point as found, the zero, the span,
// two at each point as left, then the five of the check; then shorted and applied for a
// calibration without a certificate.
const std::vector<std::string> CertifiedInput{
    "--module", "KV-430:1", "--ain-list", "2=0,0,5,5,10,10,0,9.5,0,0,5,5,10,10,9.5,9.5,9.5,9.5,9.5,0,9.5"};

// Who and where, and the reference; each case takes some away or adds to it.
constexpr const char *Fields = "[certificate]\nlaboratory=Kalibrační laboratoř Ostrava\n"
                               "laboratory-address=Výstavní 12, Ostrava\nplace=rozvodna R3\n"
                               "authorised=Ing. Petr Malý\nauthorised-role=vedoucí laboratoře\n"
                               "technician=Jana Dvořáková\ncustomer=Teplárna a.s.\nhumidity=45\n"
                               "points=0;50;100\nsamples=2\n";
// Options with their values, to be put into a command as they are. The coverage factor is left
// out, and the certificate then states k = 2.
const std::vector<std::string> Reference{"--reference",
                                         "Fluke 5522A",
                                         "--reference-serial",
                                         "9981234",
                                         "--reference-certificate",
                                         "K-2026/118",
                                         "--reference-issuer",
                                         "ČMI Praha",
                                         "--reference-due",
                                         "2099-05-31",
                                         "--reference-uncertainty-percent",
                                         "0.01",
                                         "--reference-uncertainty-absolute",
                                         "0.0002"};

// A calibration of AIN2 at 9.5 V with a certificate of the fields and the reference, measured at
// 0, 50 and 100 % before and after, and the further options.
std::vector<std::string> Certifying(const std::filesystem::path &pdf, const std::filesystem::path &fields,
                                    const std::vector<std::string> &options)
{
    // The fields file has no ambient temperature although a certificate requires it, so each
    // caller adds --ambient among its options.
    std::vector<std::string> command{"calibrate",
                                     "--input",
                                     "2",
                                     "--range",
                                     "0",
                                     "--applied",
                                     "9,5",
                                     "--yes",
                                     "--certificate",
                                     pdf.string(),
                                     "--certificate-fields",
                                     fields.string(),
                                     "--points",
                                     "0;50;100"};
    command.insert(command.end(), Reference.begin(), Reference.end());
    // The caller's options come last. A case can so repeat an option given above and have its own
    // value count, as the overdue reference does with a second --reference-due.
    command.insert(command.end(), options.begin(), options.end());
    return command;
}

// The "-" makes the tool write the text to standard output, where the child process collects it. A
// tool that fails is reported here with its own error text, and the caller's search then fails as
// well.
std::string PdfText(const std::filesystem::path &pdf, const char *tool = "/usr/bin/pdftotext")
{
    kvsim::test::ChildProcess child({tool, pdf.string(), "-"});
    EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 0) << child.ErrorOutput();
    return child.RemainingOutput();
}

TEST_F(KvctlTest, ACalibrationIsJournalledAndCertifiedAtItsTestPointsInBothLanguages)
{
    // The list of samples fits the sequence of measurements exactly: one certified calibration and
    // then a plain one. A measurement more or fewer in the program would shift every later sample,
    // and the errors would show up in places far from the cause.
    Serve(TServed::Vexlink2, CertifiedInput);
    // The stream is a temporary object, so the file is written out and closed at the end of this
    // statement, before kvctl is started.
    std::ofstream(File("fields.ini")) << Fields;
    const std::vector<std::string> command =
        Certifying(File("protokol.pdf"), File("fields.ini"), {"--tag", "RIO-17", "--ambient", "22,5"});
    const TKvctlRun calibrated = Run(command);
    EXPECT_EQ(calibrated.Exit, 0) << calibrated.Err;
    EXPECT_THAT(calibrated.Out, HasSubstr("as found 50 %: 5.0"));
    // (9.999 - 10) / 10 V is -0.010 % of the span. Two equal samples give the spread of 0.
    EXPECT_THAT(calibrated.Out, HasSubstr("as left 100 %: 9.999 V (s 0, n 2), error -0.010 % of span"));
    EXPECT_THAT(calibrated.Out, HasSubstr(": VYHOVUJE"));
    std::smatch number;
    // An assertion, because number[1] is used down to the end of the test. The match refers into
    // calibrated.Out and copies nothing, so that string has to stay alive and unchanged.
    ASSERT_TRUE(std::regex_search(calibrated.Out, number, std::regex(R"(Protokol č\. (\d{8}-0001) zapsán)")))
        << calibrated.Out;
    EXPECT_THAT(calibrated.Out, HasSubstr("zapsán do deníku " + Journal().string()));
    const std::string journal = ReadBytes(Journal());
    EXPECT_THAT(journal, HasSubstr(R"("kind":"calibration","number":")" + number[1].str() + R"(")"));
    EXPECT_THAT(journal, HasSubstr(R"("tag":"RIO-17","input":2,"range":0,"range_text":"0 - 10V")"));
    EXPECT_THAT(journal,
                HasSubstr(R"("record":{"module":"KV-430","version":"1.05","address":1,"input":"AIN2")"));
    // Measured before the correction, so the mean at 0 V is not zero: 0.004 V is the module's own
    // error. The certified state before the calibration depends on these readings being taken
    // first.
    EXPECT_THAT(journal,
                HasSubstr(R"("as_found":[{"percent":0,"nominal":0,"mean":0.004,"spread":0,"samples":2,)"));
    EXPECT_THAT(journal, HasSubstr(R"("kind":"results","number":")" + number[1].str() + R"(")"));
    EXPECT_THAT(
        journal,
        HasSubstr(R"("untested":[],"verdict":"pass","decision_rule":"simple","tolerance_percent":0.1,)"
                  R"("reference":{"name":"Fluke 5522A","serial":"9981234","certificate":"K-2026/118",)"
                  R"("issuer":"ČMI Praha","due":"2099-05-31"},"technician":"Jana Dvořáková",)"
                  R"("authorised":{"name":"Ing. Petr Malý","role":"vedoucí laboratoře"})"));
    // The hash is computed from the file as it lies there now. A match shows that the PDF was
    // complete when its record was made and has not been written to since.
    EXPECT_THAT(journal, HasSubstr(R"("kind":"pdf","number":")" + number[1].str() + R"(","file":")" +
                                   File("protokol.pdf").string() + R"(","sha256":")" +
                                   *FileSha256(File("protokol.pdf")) + "\"}\n"));

    const std::string text = PdfText(File("protokol.pdf"));
    // One document carries both languages, so the Czech and the English words are looked for in
    // the same text. A line break within an expected string means that the two stand directly one
    // under the other.
    for (const std::string &expected : {number[1].str(),
                                        std::string("strana 1 z "),
                                        std::string("page 1 of "),
                                        std::string("Jana Dvořáková"),
                                        std::string("Fluke 5522A"),
                                        std::string("9981234"),
                                        std::string("K-2026/118"),
                                        std::string("ČMI Praha"),
                                        std::string("2099-05-31"),
                                        std::string("0.01 % + 0.0002 V (k = 2)"),
                                        std::string("RIO-17"),
                                        std::string("22.5 °C"),
                                        std::string("45 %"),
                                        std::string("Kalibrační laboratoř Ostrava"),
                                        std::string("Teplárna a.s."),
                                        std::string("Ing. Petr Malý"),
                                        std::string("vedoucí laboratoře"),
                                        std::string("VYHOVUJE\nPASS"),
                                        std::string("žádné\nnone"),
                                        std::string("Rozpočet nejistoty"),
                                        std::string("Uncertainty budget"),
                                        std::string("simple acceptance"),
                                        std::string("The results relate only to the item calibrated."),
                                        std::string("Offset")})
        EXPECT_THAT(text, HasSubstr(expected));
    EXPECT_THAT(text, Not(HasSubstr("neměřeno"))) << "every point measured";
    // The temperature was typed as 22,5 and the applied voltage as 9,5; the whole certificate must
    // show them with a point. The pattern finds a comma between any two digits, wherever it
    // stands.
    EXPECT_FALSE(std::regex_search(text, std::regex("[0-9],[0-9]")))
        << "one decimal separator: kvctl's point";

    // The title stands in the Info dictionary and the XMP alike.
    kvsim::test::ChildProcess info({"/usr/bin/pdfinfo", "-meta", File("protokol.pdf").string()});
    ASSERT_EQ(info.Wait(std::chrono::seconds(60)), 0) << info.ErrorOutput();
    const std::string meta = info.RemainingOutput();
    // The bytes CC 8C are a combining caron, so the title holds a plain c followed by it. A
    // precomposed č looks the same but has other bytes and would not compare equal.
    const std::string title = "Protokol o kalibraci analogového vstupu c\xCC\x8C. " + number[1].str();
    EXPECT_THAT(meta, HasSubstr("<rdf:li xml:lang=\"x-default\">" + title + "</rdf:li>"));
    kvsim::test::ChildProcess plain({"/usr/bin/pdfinfo", File("protokol.pdf").string()});
    ASSERT_EQ(plain.Wait(std::chrono::seconds(60)), 0);
    EXPECT_THAT(plain.RemainingOutput(), testing::ContainsRegex("Title: +" + title + "\n"));

    // Without a certificate the calibration still gets its line and the next number.
    const TKvctlRun bare = Run({"calibrate", "--input", "2", "--range", "0", "--applied", "9,5", "--yes"});
    EXPECT_EQ(bare.Exit, 0) << bare.Err;
    EXPECT_THAT(ReadBytes(Journal()), HasSubstr(R"(-0002",)"));

    const TKvctlRun stray =
        Run({"calibrate", "--input", "2", "--range", "0", "--applied", "9,5", "--yes", "--technician", "X"});
    EXPECT_EQ(stray.Exit, 2) << "a field without --certificate";

    // Checks the whole journal after both calibrations, so the records of the certified one and
    // the shorter entry of the plain one must link into one chain.
    const TKvctlRun verified = Run({"journal", "verify"});
    EXPECT_EQ(verified.Exit, 0) << verified.Out << verified.Err;
    EXPECT_THAT(verified.Out, HasSubstr("Řetěz deníku je neporušen."));
}

// The certificate of a calibration is never written over another one's.
TEST_F(KvctlTest, AnExistingCertificateIsNotOverwritten)
{
    Serve(TServed::Vexlink2, CertifiedInput);
    WriteBytes(File("protokol.pdf"), "an earlier certificate");
    const std::vector<std::string> calibrate{
        "calibrate", "--input", "2",     "--range",       "0",
        "--applied", "9,5",     "--yes", "--certificate", File("protokol.pdf").string()};
    // The command also lacks the fields a certificate requires, yet the existing file is what it
    // reports. Nothing has been measured at that point, so the list of samples is still complete
    // for the second run.
    const TKvctlRun refused = Run(calibrate);
    EXPECT_EQ(refused.Exit, 2) << refused.Err;
    EXPECT_THAT(refused.Err, HasSubstr("protokol.pdf exists; --replace overwrites it"));
    EXPECT_EQ(ReadBytes(File("protokol.pdf")), "an earlier certificate");
    EXPECT_FALSE(std::filesystem::exists(Journal())) << "nothing calibrated, nothing journalled";

    std::ofstream(File("fields.ini")) << Fields;
    std::vector<std::string> replacing =
        Certifying(File("protokol.pdf"), File("fields.ini"), {"--ambient", "22", "--replace"});
    const TKvctlRun replaced = Run(replacing);
    EXPECT_EQ(replaced.Exit, 0) << replaced.Err;
    EXPECT_EQ(ReadBytes(File("protokol.pdf")).substr(0, 5), "%PDF-");
    // Without a certificate there is nothing to replace, so the option is refused as a usage error
    // and not silently ignored.
    EXPECT_EQ(
        Run({"calibrate", "--input", "2", "--range", "0", "--applied", "9,5", "--yes", "--replace"}).Exit, 2)
        << "--replace goes with --certificate";
}

// A tag's drift from the journal, as text and as a picture; the chain checked line by line.
TEST_F(KvctlTest, TheJournalTellsATagsHistoryAndFindsAChangedLine)
{
    // No module is served in this test: the history and the check work from the journal file
    // alone. The settings file is therefore written here by hand.
    std::ofstream(File("Ostracfg.ini")) << "[Jazyk]\nJazyk=cs\n"; // the Czech texts whatever the locale
    // The journal lies in a folder of its own, so the commands that are to find it must be given
    // --folder.
    const TRecordPlace place{File("records"), "", {}};
    // Noon UTC on 2 January 2027, which gives both numbers the date 20270102. Noon keeps that date
    // in nearly every time zone.
    const auto noon = std::chrono::system_clock::time_point(std::chrono::seconds(1'798'891'200));
    // The second calibration has no reading at 50 %, so the history must leave a gap in that
    // column and not move the next value into it.
    const char *found[] = {R"([{"percent":0,"error_percent":0.01},{"percent":50,"error_percent":0.02},)"
                           R"({"percent":100,"error_percent":0.03}])",
                           R"([{"percent":0,"error_percent":0.015},{"percent":100,"error_percent":-0.045}])"};
    for (int n = 0; n < 2; ++n) {
        std::string error;
        ASSERT_TRUE(JournalWithNewNumber(
            place, noon,
            [&](const std::string &number) {
                // The journal hands over the number it has chosen and gets back the members of the
                // record, without the enclosing braces. The time in the record is independent of
                // the date in the number: the first record says 1 January and is still numbered
                // 20270102-0001.
                return R"("kind":"calibration","number":")" + number + R"(","time":"2027-01-0)" +
                       std::to_string(n + 1) + R"(T10:00:00.000+01:00","tag":"PT-101","input":0,"range":0,)" +
                       R"("range_text":"0 - 10V","unit":"V","verdict":"pass","tolerance_percent":0.1,"as_found":)" +
                       found[n];
            },
            error))
            << error;
    }
    const std::string folder = place.Folder.string();
    const TKvctlRun history = Run(
        {"journal", "history", "--tag", "PT-101", "--folder", folder, "--plot", File("drift.png").string()});
    EXPECT_EQ(history.Exit, 0) << history.Err;
    const std::vector<std::string> lines = LinesOf(history.Out);
    // The heading, a line of column titles and one row for each calibration. The rows below are
    // picked by index, so the count is asserted first.
    ASSERT_EQ(lines.size(), 4u) << history.Out;
    EXPECT_EQ(lines[0], "PT-101  AIN0  0 - 10V  (chyba před kalibrací v % rozpětí)");
    EXPECT_EQ(lines[2],
              "20270102-0001         2027-01-01T10:00:00.000+01:00  +0.010   +0.020   +0.030   pass");
    EXPECT_EQ(lines[3],
              "20270102-0002         2027-01-02T10:00:00.000+01:00  +0.015   -        -0.045   pass");
    const std::string png = ReadBytes(File("drift.png"));
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // In a PNG the width and the height follow the signature and the first chunk's length and
    // type, at bytes 16 and 20, high byte first: 0x04B0 is 1200 and 0x017C is 380. The string
    // needs its length of 8 given, since it starts with a zero byte.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x04\xb0\0\0\x01\x7c", 8)) << "1200 x 380, one panel";

    // A tag without any calibration is a result, with exit 1; a missing option is a usage error,
    // with exit 2.
    const TKvctlRun unknown = Run({"journal", "history", "--tag", "PT-999", "--folder", folder});
    EXPECT_EQ(unknown.Exit, 1);
    EXPECT_EQ(Run({"journal", "history", "--folder", folder}).Exit, 2) << "without --tag";

    EXPECT_EQ(Run({"journal", "verify", "--folder", folder}).Exit, 0);
    std::string journal = ReadBytes(place.Journal());
    journal.replace(journal.find("0.015"), 5, "0.005");
    WriteBytes(place.Journal(), journal);
    const TKvctlRun verified = Run({"journal", "verify", "--folder", folder});
    EXPECT_EQ(verified.Exit, 1);
    EXPECT_EQ(verified.Out, place.Journal().string() + "\nřádek 2: změněn, nebo za ním chybí řádky\n");
    EXPECT_EQ(Run({"journal", "verify", "--folder", File("none").string()}).Exit, 1) << "no journal there";
    EXPECT_EQ(Run({"journal", "check"}).Exit, 2);
}

// The journal and counter an earlier version kept beside the program: taken over, left there,
// and numbering goes on after them.
TEST_F(KvctlTest, TheJournalBesideTheProgramIsTakenOver)
{
    // Two samples are enough for a calibration without a certificate: the zero and the applied
    // value.
    Serve(TServed::Vexlink2, {"--module", "KV-430:1", "--ain-list", "2=0,9.5"});
    const std::string old = "Datum a čas,Modul,Verze,Adresa modulu,Vstup,Rozsah,Surová nula,Surové rozpětí,"
                            "Zadaná hodnota,Jednotka,Offset,Gain,Dělitel,Místa,Blok,Adresy,Bajty,Zápis,"
                            "Číslo protokolu\n2026-12-16T07:45:12.400+01:00,KV-430,1.05,1,AIN2,0 - 10V,13,"
                            "28684,9.5,V,-13,3313,10000,131,30,128-134,F3 FF F1 0C 10 27 83,ověřeno,"
                            "20261216-0041\n";
    WriteBytes(File("Ostracfg-kalibrace.csv"), old);
    WriteBytes(File("Ostracfg-kalibrace.cislo"), "abc\n"); // a corrupt counter: the journal knows
    const TKvctlRun calibrated =
        Run({"calibrate", "--input", "2", "--range", "0", "--applied", "9,5", "--yes"});
    EXPECT_EQ(calibrated.Exit, 0) << calibrated.Err;
    // The number goes on from 0041 in the last old line, although the date in front of it is now
    // another one. The unreadable counter file neither stops the calibration nor starts the count
    // again at 0001.
    EXPECT_TRUE(std::regex_search(calibrated.Out, std::regex(R"(Protokol č\. \d{8}-0042 zapsán)")))
        << calibrated.Out;
    const std::string journal = ReadBytes(Journal());
    // The journal starts with the old text byte for byte, and the new record follows it. One file
    // so holds two formats.
    EXPECT_EQ(journal.substr(0, old.size()), old) << "the old lines as they were";
    EXPECT_EQ(ReadBytes(File("Ostracfg-kalibrace.csv")), old);
    const TKvctlRun verified = Run({"journal", "verify"});
    EXPECT_EQ(verified.Exit, 0) << verified.Out;
    // The heading and the one calibration below it are the two lines that the check counts apart
    // from the chain.
    EXPECT_THAT(verified.Out, HasSubstr("ve starém formátu CSV, nezřetězených: 2"));
}

// A journal that cannot take the line: no number is reported, and the exit says so.
TEST_F(KvctlTest, ANumberThatCannotBeJournalledIsNotReported)
{
    Serve(TServed::Vexlink2, {"--module", "KV-430:1", "--ain-list", "2=0,9.5"});
    // A folder cannot be opened for writing by anyone, root included. Permission bits would not
    // stop a test that runs as root.
    std::filesystem::create_directories(Journal()); // a folder where the journal should be
    const TKvctlRun calibrated =
        Run({"calibrate", "--input", "2", "--range", "0", "--applied", "9,5", "--yes"});
    EXPECT_EQ(calibrated.Exit, 1);
    EXPECT_THAT(calibrated.Out, Not(HasSubstr("Protokol č.")));
    EXPECT_THAT(calibrated.Err, HasSubstr("kvctl: calibration journal: " + Journal().string()));
}

// Each verdict with its exit code; a missing field is named before anything is written.
TEST_F(KvctlTest, TheVerdictFollowsTheDecisionRuleAndTheReferenceAndHasItsExitCode)
{
    // Exit holds the code of each verdict: 1 for a fail, 7 for conditional and 6 for not verified;
    // a pass gives 0. English holds the verdict as the certificate prints it, the Czech word above
    // the English one. In the guarded row the error at 100 % is 0.010 % and the reference alone
    // makes U at least 2 × 0.6 mV, or 0.012 %: the sum of 0.022 % crosses the tolerance of 0.02 %,
    // while the difference stays inside.
    const struct {
        const char *Case;
        std::vector<std::string> Kvsim, Options;
        int Exit;
        const char *Verdict, *English;
    } cases[] = {
        {"drift", {"--ain-drift", "2=1.01,0"}, {}, 1, ": NEVYHOVUJE", "NEVYHOVUJE\nFAIL"},
        {"guarded",
         {},
         {"--decision-rule", "guarded", "--tolerance", "0.02"},
         7,
         ": PODMÍNĚNĚ",
         "PODMÍNĚNĚ\nCONDITIONAL"},
        {"overdue", {}, {"--reference-due", "2020-05-31"}, 6, ": NEOVĚŘENO", "NEOVĚŘENO\nNOT VERIFIED"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        std::vector<std::string> served = CertifiedInput;
        served.insert(served.end(), c.Kvsim.begin(), c.Kvsim.end());
        // Each case needs the list of samples from its beginning, so the module is served anew.
        // The journal stays as it is, and that is what gives the later cases a history.
        Serve(TServed::Vexlink2, served);
        std::ofstream(File("fields.ini")) << Fields;
        std::vector<std::string> options{"--ambient", "22", "--tag", "RIO-17"};
        options.insert(options.end(), c.Options.begin(), c.Options.end());
        const std::vector<std::string> command =
            Certifying(File("protokol.pdf"), File("fields.ini"), options);
        // The case before has left its certificate under the same name, and without --replace the
        // command would be refused. In the first case there is nothing to remove, and remove
        // accepts that.
        std::filesystem::remove(File("protokol.pdf"));
        const TKvctlRun calibrated = Run(command);
        EXPECT_EQ(calibrated.Exit, c.Exit) << calibrated.Out << calibrated.Err;
        EXPECT_THAT(calibrated.Out, HasSubstr(c.Verdict));
        const std::string text = PdfText(File("protokol.pdf"));
        EXPECT_THAT(text, HasSubstr(c.English)) << "certified all the same";
        // The tag's calibration before this one is shown with its as-left.
        EXPECT_EQ(text.find("Previous as left") != std::string::npos, &c != &cases[0]) << text;
    }

    Serve(TServed::Vexlink2, CertifiedInput);
    // Taken before the refused commands, so that the comparison below shows they added nothing.
    const std::string journal = ReadBytes(Journal());
    const TKvctlRun unnamed = Run({"calibrate", "--input", "2", "--range", "0", "--applied", "9,5", "--yes",
                                   "--certificate", File("nic.pdf").string(), "--technician", "X"});
    EXPECT_EQ(unnamed.Exit, 2);
    // The missing fields are named as the options that would supply them. The technician was
    // given, so the rest of the list is what the user still has to add.
    EXPECT_THAT(unnamed.Err, HasSubstr("the certificate needs --laboratory --laboratory-address --place"));
    EXPECT_FALSE(std::filesystem::exists(File("nic.pdf")));
    EXPECT_EQ(ReadBytes(Journal()), journal) << "nothing calibrated";
    const TKvctlRun typed = Run({"calibrate", "--input", "2", "--range", "0", "--applied", "9,5", "--yes",
                                 "--certificate", File("nic.pdf").string(), "--ambient", "hot"});
    EXPECT_EQ(typed.Exit, 2);
    // Most required fields are missing here as well, and the value that cannot be read is named
    // all the same.
    EXPECT_THAT(typed.Err, HasSubstr("--ambient: not a number"));
}

TEST_F(KvctlTest, ScanFindsModulesAtMixedAddressesAndSpeedsOnOneBus)
{
    // With --speed-bound a module answers only at the speed given after its @. Each of the three
    // can so be found in one pass alone.
    Serve(TServed::Vexlink2, {"--speed-bound", "--module", "KV-430:3@19200", "--module", "KV-232:77@9600",
                              "--module", "KV-230:205@115200"});
    const std::vector<std::string> plan{"scan", "--addresses", "0-9,70-79,200-209", "--speeds",
                                        "9600,19200,115200"};

    std::vector<std::string> json = plan;
    json.push_back("--json");
    const TKvctlRun found = Run(json);
    EXPECT_EQ(found.Exit, 0) << found.Err;
    // The order shows how the search goes: one speed at a time over all the addresses. Address 77
    // at 9600 Bd therefore comes before address 3 at 19200 Bd.
    EXPECT_EQ(found.Out,
              "[\n"
              "  {\"address\": 77, \"speed\": 9600, \"name\": \"KV-232   v.1.05\", \"code\": 0},\n"
              "  {\"address\": 3, \"speed\": 19200, \"name\": \"KV-430   v.1.05\", \"code\": 0},\n"
              "  {\"address\": 205, \"speed\": 115200, \"name\": \"KV-230   v.1.05\", \"code\": 0}\n"
              "]\n");
    // Each line is printed as its speed begins, so the count is of modules found at the speeds
    // before. It goes to standard error and leaves the JSON on standard output readable.
    EXPECT_EQ(found.Err, "kvctl: scanning at 9600 Bd (speed 1 of 3), 0 found so far\n"
                         "kvctl: scanning at 19200 Bd (speed 2 of 3), 1 found so far\n"
                         "kvctl: scanning at 115200 Bd (speed 3 of 3), 2 found so far\n")
        << "into a pipe no progress bar, a line per speed";

    std::vector<std::string> first = plan;
    first.push_back("--first");
    const TKvctlRun one = Run(first);
    EXPECT_EQ(one.Exit, 0) << one.Err;
    // --first ends the scan at the first answer, address 77 at 9600 Bd; the modules at the higher
    // speeds are not listed.
    EXPECT_EQ(one.Out, "ADDRESS  SPEED    MODULE\n77       9600     KV-232   v.1.05\n");

    const TKvctlRun none = Run({"scan", "--addresses", "10-12", "--speeds", "9600"});
    EXPECT_EQ(none.Exit, 5);
}

// Without --speeds a scan tries the speeds the search window ticks, never the slow 600 and
// 1200 Bd unless asked, and tells a pipe which speed it is at.
TEST_F(KvctlTest, ScanTriesTheSearchWindowsSpeedsAndTellsAPipeWhereItIs)
{
    // The one module speaks at 1200 Bd, outside the usual speeds, so the first scan must miss it
    // and the second must find it.
    Serve(TServed::Vexlink2, {"--speed-bound", "--module", "KV-430:2@1200"});
    const TKvctlRun usual = Run({"scan", "--addresses", "1-2"});
    EXPECT_EQ(usual.Exit, 5) << usual.Err;
    // The heading is printed even when nothing is found; a script has to go by exit code 5.
    EXPECT_EQ(usual.Out, "ADDRESS  SPEED    MODULE\n");
    std::string lines;
    int speed = 0;
    // The order is part of the test: the usual speeds first, the slower ones later. The whole of
    // standard error is compared, so no other message may come in between.
    for (const int baud : {9600, 19200, 115200, 57600, 38400, 4800, 2400})
        lines += "kvctl: scanning at " + std::to_string(baud) + " Bd (speed " + std::to_string(++speed) +
                 " of 7), 0 found so far\n";
    EXPECT_EQ(usual.Err, lines);

    const TKvctlRun all = Run({"scan", "--addresses", "1-2", "--all-speeds"});
    EXPECT_EQ(all.Exit, 0) << all.Err;
    EXPECT_EQ(all.Out, "ADDRESS  SPEED    MODULE\n2        1200     KV-430   v.1.05\n");
    // The slow speeds come last. The module answers during the eighth pass, so the count is 1 only
    // on the line of the ninth.
    EXPECT_THAT(all.Err, HasSubstr("kvctl: scanning at 2400 Bd (speed 7 of 9), 0 found so far\n"
                                   "kvctl: scanning at 1200 Bd (speed 8 of 9), 0 found so far\n"
                                   "kvctl: scanning at 600 Bd (speed 9 of 9), 1 found so far\n"));
    // The two options contradict each other, and the command is refused instead of one of them
    // winning.
    EXPECT_EQ(Run({"scan", "--all-speeds", "--speeds", "9600"}).Exit, 2);
}

// Nothing obliges a module to repeat the memory address around the byte: one that answers with
// zeros there, or only in its replies to writes, is calibrated and configured over Modbus RTU,
// every byte verified by its read-back.
TEST_F(KvctlTest, AModuleThatAnswersMemoryCommandsWithZerosIsConfiguredOverModbus)
{
    for (const char *replies : {"zeros", "address-reads"}) {
        SCOPED_TRACE(replies);
        // Serving the module anew brings back its factory settings. The second round relies on it,
        // since it looks for AinRange3=0 again.
        Serve(TServed::Modbus,
              {"--module", "KV-430:1", "--memory-replies", replies, "--ain-list", "2=0,9.5"});
        const TKvctlRun calibrated =
            Run({"calibrate", "--input", "2", "--range", "0", "--applied", "9,5", "--yes"});
        EXPECT_EQ(calibrated.Exit, 0) << calibrated.Err;
        EXPECT_THAT(calibrated.Out, HasSubstr("block 30, bytes 128..134 verified:"));

        const auto saved = File("kv430.ini");
        ASSERT_EQ(Run({"config", "get", saved.string()}).Exit, 0);
        // Here the old remark "0 - 10V" stays behind the new value 2, so the number must count and
        // the remark be ignored. Four bytes change: one for the range and three of the mask, whose
        // second byte is FF in both values.
        WriteBytes(saved, Replaced(Replaced(ReadBytes(saved), "AinRange3=0", "AinRange3=2"),
                                   "DinNegation=0xFFFFFFFF", "DinNegation=0x0000FF00"));
        const TKvctlRun set = Run({"config", "set", saved.string()});
        EXPECT_EQ(set.Exit, 0) << set.Err;
        EXPECT_THAT(set.Out, HasSubstr("4 bytes written and verified"));
        const TKvctlRun diff = Run({"config", "diff", saved.string()});
        EXPECT_EQ(diff.Exit, 0) << diff.Err;
        EXPECT_EQ(diff.Out, "");
    }
}

// The search waits only briefly at a silent address; a module that answered it is identified with
// the link's usual timeout, so replies held back by a USB adapter still name it.
TEST_F(KvctlTest, ScanNamesAModuleWhoseIdentificationAnswersLate)
{
    // skip=1 lets the first reply through on time, so the address is noticed, and the replies
    // after it come 30 ms late. Identifying the module must allow for more than the short wait of
    // the search.
    Serve(TServed::Modbus, {"--module", "KV-430:2", "--fault", "delay:command=200,skip=1,ms=30"});
    const TKvctlRun scan = Run({"scan", "--addresses", "0-3", "--speeds", "9600", "--json"});
    EXPECT_EQ(scan.Exit, 0) << scan.Err;
    EXPECT_THAT(scan.Out,
                HasSubstr("{\"address\": 2, \"speed\": 9600, \"name\": \"KV-430   v.1.05\", \"code\": 0}"));
}

TEST_F(KvctlTest, AScanThatLosesItsInterfaceNamesWhereItStopped)
{
    // The interface disappears when address 3 is asked, before the module at 5 is reached. The
    // result must be exit 3, a lost interface, and not the 5 of a scan that found nothing.
    Serve(TServed::Vexlink2, {"--module", "KV-430:5", "--fault", "vanish:address=3"});
    const TKvctlRun scan = Run({"scan", "--addresses", "0-6", "--speeds", "9600"});
    EXPECT_EQ(scan.Exit, 3);
    EXPECT_THAT(scan.Err, HasSubstr("kvctl: address 3 at 9600 Bd: 7: "));
}

TEST_F(KvctlTest, CloneReportsTheModuleThatFailedAndLeavesTheOthersDone)
{
    // The faulty cell belongs to the module named just before it, address 6, and is byte 2 of
    // block 0, where the range of AIN2 is kept. The modules at 5 and 7 are sound.
    Serve(TServed::Vexlink2,
          {"--module", "KV-430:5", "--module", "KV-430:6", "--faulty-cell", "0:2", "--module", "KV-430:7"});
    const auto file = File("fleet.ini");
    ASSERT_EQ(Run({"config", "get", file.string(), "--address", "5"}).Exit, 0);
    // The setting changed is the one in the faulty cell. With another value the module at 6 might
    // need no write to that cell, and its fault would not show.
    WriteBytes(file, Replaced(ReadBytes(file), "AinRange2=0", "AinRange2=3"));

    const TKvctlRun cloned = Run({"config", "clone", file.string(), "--to", "5-7,9"});
    // Address 6 fails in the middle and 9 does not exist, yet 7 is still configured. One exit code
    // covers the partial failure; the outputs tell which module it was.
    EXPECT_EQ(cloned.Exit, 4) << cloned.Out << cloned.Err;
    EXPECT_THAT(cloned.Out, HasSubstr("address 9: not done"));
    EXPECT_THAT(cloned.Err, HasSubstr("kvctl: address 9: 4: ")) << "the absent module is named";
    EXPECT_THAT(cloned.Out, HasSubstr("address 5: done"));
    EXPECT_THAT(cloned.Out, HasSubstr("address 6: not done"));
    EXPECT_THAT(cloned.Out, HasSubstr("address 7: done"));
    EXPECT_THAT(cloned.Err, HasSubstr("address 6: Chyba"));
    EXPECT_EQ(Run({"config", "diff", file.string(), "--address", "5"}).Out, "");
    // The file was read from address 5, and byte 63 is the bus address. Copying it too would put
    // several modules on one address, so this single difference is the expected result.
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
    // Writes a variant of the settings under its own name and returns the path, so that a case can
    // be given in one expression. The table below thus creates its files before the first command
    // runs.
    const auto edited = [&](const std::string &name, const std::string &text) {
        WriteBytes(File(name), text);
        return File(name).string();
    };
    // The change makes the file differ from the module. Should a command write a file it refuses,
    // the comparison at the end of the test would show it.
    std::string changed = Replaced(good, "AinRange1=0", "AinRange1=3");
    // As the first kvctl wrote it: no format and no end marker, so only the mask's form shows a cut.
    const std::string firstFormat = Replaced(Replaced(changed, "Format=2\n", ""), "[End]\n", "");

    struct Case {
        std::vector<std::string> Arguments;
        int Exit;
        std::string Message;
    };
    // Exit 2 stands for a wrong command line, 1 for a file that is refused and 3 for the
    // interface, except that config diff gives 2 for all of these. The cut file ends 17 characters
    // into its last entry, directly after "DoutNegation=0xFF", where a number with too few digits
    // could still be taken for a valid one.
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
         "[End] is missing: the file is cut short"},
        {{"config", "set",
          edited("cut.ini", firstFormat.substr(0, firstFormat.find("DoutNegation=0xFF") + 17))},
         1,
         "DoutNegation = 0xFF is not a mask of 0x and eight hexadecimal digits"},
        {{"config", "set", edited("broken.ini", Replaced(changed, "BaudCode=4", "BaudCode=fast"))},
         1,
         "line 9: BaudCode = fast is not a byte 0..255"},
        {{"config", "set", edited("twice.ini", Replaced(changed, "AinRange2=0", "AinRange2=0\nAinRange2=1"))},
         1,
         "AinRange2 appears twice"},
        {{"config", "set", edited("huge.ini", changed + "#" + std::string(64 * 1024, 'x') + "\n")},
         1,
         "larger than 64 KiB"},
        {{"config", "clone", edited("typo.ini", Replaced(changed, "AinRange2=0", "AinRang2=0")), "--to", "1"},
         1,
         "[Block 0] has no key AinRang2"},
        {{}, 2, "Usage: kvctl SUBCOMMAND"},
        {{"config", "set", File("absent.ini").string()}, 1, "no such file"},
        {{"identify", "--port", "9"}, 3, "kvctl: 1: Zařízení rozhraní nenalezeno"},
        // config diff answers as diff(1) does: 2 for whatever kept it from comparing.
        {{"config", "diff", edited("broken-diff.ini", Replaced(changed, "BaudCode=4", "BaudCode=fast"))},
         2,
         "BaudCode = fast is not a byte"},
        {{"config", "diff", File("absent.ini").string()}, 2, "no such file"},
        {{"config", "diff", original.string(), "--address", "9"}, 2, "kvctl: 4: Modul neodpovídá"},
        {{"config", "diff", original.string(), "--port", "9"}, 2, "kvctl: 1: Zařízení rozhraní nenalezeno"},
        {{"config", "diff", original.string(), "--dry-run"}, 2, "--dry-run and --force belong to set"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Message);
        const TKvctlRun run = Run(c.Arguments);
        EXPECT_EQ(run.Exit, c.Exit);
        EXPECT_THAT(run.Err, HasSubstr(c.Message));
        // A refused command prints nothing on standard output, so a script that reads it cannot
        // take a message for a result.
        EXPECT_EQ(run.Out, "");
    }
    // The device, its owner and mode, and what to do, in the words of the connection dialog.
    const TKvctlRun denied = RunAsNobody({"identify", "--port", "2"});
    EXPECT_EQ(denied.Exit, 3);
    // The expected text is computed for user and group 65534, the identity of nobody, under which
    // the command ran. Computed for the test's own user it could differ.
    const std::string permission = PermissionHint(Pty().string(), DeviceAccessOf(Pty(), {65534, {65534}}));
    EXPECT_THAT(permission,
                HasSubstr("Nemáte oprávnění otevřít " + Pty().string() + " (vlastník a práva: root:"));
    EXPECT_EQ(denied.Err, "kvctl: 2: Zařízení rozhraní nelze otevřít\nkvctl: " + permission + "\n");
    // A device that is not there is named, with where another one is chosen.
    const TKvctlRun missing = Run({"identify", "--port", "9"});
    EXPECT_EQ(missing.Exit, 3);
    // Port numbers start at 1 and the system's devices at 0, so port 9 is /dev/ttyS8.
    EXPECT_EQ(missing.Err,
              "kvctl: 1: Zařízení rozhraní nenalezeno\nkvctl: Zařízení /dev/ttyS8 v systému není. Jiné "
              "zařízení určí řádek „COM9 = zařízení“ v souboru " +
                  File("kvdevices.conf").string() + ".\n");
    EXPECT_THAT(missing.Err, HasSubstr(OpenFailureHint(1, "/dev/ttyS8", "")))
        << "the connection dialog's sentence";

    // The comparison with the file saved at the start is the proof that none of the refused
    // commands changed the module.
    const TKvctlRun unchanged = Run({"config", "diff", original.string()});
    EXPECT_EQ(unchanged.Exit, 0);
    EXPECT_EQ(unchanged.Out, "");
    const TKvctlRun differs = Run({"config", "diff", edited("changed.ini", changed)});
    EXPECT_EQ(differs.Exit, 1) << differs.Err;
    EXPECT_EQ(differs.Out, "AinRange1              (byte  1):   0 ->   3\n");
    const TKvctlRun otherModel =
        Run({"config", "diff",
             edited("kv230.ini", Replaced(Replaced(good, "KV-430", "KV-230"), "KV-430", "KV-230"))});
    EXPECT_EQ(otherModel.Exit, 1) << otherModel.Err;
    // For a different model only the models are compared and reported; the settings themselves are
    // the same here.
    EXPECT_EQ(otherModel.Out, "model: module KV-430, file KV-230\n");

    const TKvctlRun help = Run({"config", "--help"});
    EXPECT_EQ(help.Exit, 0);
    EXPECT_THAT(help.Out, HasSubstr("Usage: kvctl config get FILE"));

    const TKvctlRun version = Run({"--version"});
    EXPECT_EQ(version.Exit, 0);
    EXPECT_EQ(version.Out, "kvctl " KV_PROGRAM_VERSION "\n");
}

// The help is English; so are the results where neither the settings nor the locale names a
// language, as under C.UTF-8. A Czech locale or the settings' language makes them Czech.
TEST_F(KvctlTest, ResultsSpeakTheHelpsLanguageUnlessALanguageIsNamed)
{
    Serve(TServed::Vexlink2, {"--module", "KV-430:1"});
    // Kept from before the first change, because both variants below are made from this text. The
    // settings name Czech, which is why the other tests expect Czech output.
    const std::string settings = ReadBytes(File("Ostracfg.ini"));
    WriteBytes(File("Ostracfg.ini"), Replaced(settings, "[Jazyk]\nJazyk=cs\n", ""));
    EXPECT_THAT(RunInLocale("C.UTF-8", {"--help"}).Out, HasSubstr("Usage: kvctl SUBCOMMAND"));
    EXPECT_EQ(RunInLocale("C.UTF-8", {"write", "outputs", "0,9"}).Out, "Data written\n");
    EXPECT_EQ(RunInLocale("", {"write", "outputs", "0,9"}).Out, "Data written\n");
    EXPECT_EQ(RunInLocale("cs_CZ.UTF-8", {"write", "outputs", "0,9"}).Out, "Data zapsána\n");
    const TKvctlRun missing = RunInLocale("C.UTF-8", {"identify", "--port", "9"});
    EXPECT_THAT(missing.Err,
                HasSubstr("kvctl: 1: Interface device not found\nkvctl: Device /dev/ttyS8 is not in the "
                          "system."));
    // The locale asks for Czech and the settings for English: the settings win.
    WriteBytes(File("Ostracfg.ini"), Replaced(settings, "Jazyk=cs", "Jazyk=en"));
    EXPECT_EQ(RunInLocale("cs_CZ.UTF-8", {"write", "outputs", "0,9"}).Out, "Data written\n");
}

TEST_F(KvctlTest, GetSetDiffKeepEveryByteAModuleHolds)
{
    // Module 0 leaves the factory with the edge values of each field: what another tool or a
    // window wrote (255 for an input the model lacks, a code with high bits, a speed code the
    // list does not have).
    const struct {
        const char *Model;
        const char *Ranges;   // memory 0..15
        // The three masks are interleaved byte by byte. In the first row the bytes 0, 3, 6 and 9
        // are ff 01 00 80, low byte first, which is DoutInitial=0x800001FF; the next places, 1, 4,
        // 7 and 10, give DinNegation=0x00FFFE00, and the remaining ones DoutNegation=0xFF017F80.
        const char *Digital;  // memory 32..47
        const char *Settings; // memory 48..63: speed code at 62, bus address at 63
        std::vector<std::string> Lines;
    } cases[] = {
        {"KV-230",
         "00 04 14 0f ff ff ff ff 00 00 00 00 00 00 00 00",
         "ff 00 80 01 fe 7f 00 ff 01 80 00 ff 00 00 00 00",
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 0c 07",
         {"BaudCode=12 ; not a speed code", "AinRange2=20 ; not a range code",
          "AinRange4=255 ; not a range code", "DoutInitial=0x800001FF", "DinNegation=0x00FFFE00",
          "DoutNegation=0xFF017F80"}},
        {"KV-232",
         "04 04 04 04 ff ff ff ff 00 00 00 00 00 00 00 00",
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 ff 07",
         {"BaudCode=255 ; not a speed code", "AinRange7=255 ; not a range code", "DoutNegation=0x00000000"}},
        {"KV-430",
         "ff 05 03 02 01 00 14 04 00 00 00 00 00 00 00 00",
         "ff ff ff ff ff ff ff ff ff ff ff ff 00 00 00 00",
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 0b 07",
         {"BaudCode=11 ; 691200 Bd", "AinRange0=255 ; not a range code", "AinRange1=5 ; not a range code",
          "DoutNegation=0xFFFFFFFF"}},
        {"KV-432",
         "00 01 02 03 04 05 ff 14 00 00 00 00 00 00 00 00",
         "80 00 01 00 80 00 01 00 80 00 01 00 00 00 00 00",
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 07",
         {"BaudCode=0 ; 600 Bd", "AinRange0=0 ; 0 - 10V", "AinRange6=255 ; not a range code",
          "AinRange7=20 ; not a range code", "DoutInitial=0x00010080", "DinNegation=0x01008000",
          "DoutNegation=0x00800001"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Model);
        const auto memory = File(std::string(c.Model) + ".mem");
        // The offsets at the line starts are hexadecimal: 20 is byte 32 and 30 is byte 48. The
        // ranges between them are not filled here.
        WriteBytes(memory, std::string("0 0 00: ") + c.Ranges + "\n0 0 20: " + c.Digital +
                               "\n0 0 30: " + c.Settings + "\n");
        // Two modules of one model: the first holds the bytes above, the second receives them
        // through the file.
        Serve(TServed::Vexlink2, {"--module", std::string(c.Model) + ":7", "--module",
                                  std::string(c.Model) + ":8", "--memory", memory.string()});
        const auto held = File("held.ini");
        const TKvctlRun got = Run({"config", "get", held.string(), "--address", "7"});
        ASSERT_EQ(got.Exit, 0) << got.Err;
        const std::string text = ReadBytes(held);
        // The line breaks on both sides make this a match of whole lines, so a longer value or an
        // extra remark would be noticed.
        for (const std::string &line : c.Lines)
            EXPECT_THAT(text, HasSubstr("\n" + line + "\n"));

        const TKvctlRun set = Run({"config", "set", held.string(), "--address", "8"});
        EXPECT_EQ(set.Exit, 0) << set.Err;
        const TKvctlRun diff = Run({"config", "diff", held.string(), "--address", "8"});
        EXPECT_EQ(diff.Exit, 0) << diff.Err;
        // The comparison covers the bus address as well. Unlike clone, set writes the 7 from the
        // file into byte 63, and the module still answers at 8 for the commands that follow.
        EXPECT_EQ(diff.Out, "") << "the second module now holds every byte of the first";
        const auto copied = File("copied.ini");
        ASSERT_EQ(Run({"config", "get", copied.string(), "--address", "8"}).Exit, 0);
        // The date line belongs to the moment of saving and may differ between the two files, so
        // it is cut out before they are compared. The rest must agree to the character.
        const auto withoutDate = [](const std::string &file) {
            return std::regex_replace(file, std::regex("\nDate=[^\n]*\n"), "\n");
        };
        EXPECT_EQ(withoutDate(ReadBytes(copied)), withoutDate(text));
    }
}

TEST_F(KvctlTest, AStreamGivesEachLineAsItIsTakenAndAKillLosesNone)
{
    Serve(TServed::Vexlink2, {"--module", "KV-230:1"});
    const auto csv = File("stream.csv");
    // Runs beside the test, without --count, so it goes on until it is killed.
    const auto stream = Start({"read", "analog", "--every", "100", "--csv", csv.string()});
    // Each line must come through the pipe on its own, long before any buffer would fill.
    constexpr int Taken = 5;
    for (int line = 0; line < Taken; ++line)
        ASSERT_TRUE(stream->ReadLine(std::chrono::seconds(10))) << "line " << line << stream->ErrorOutput();
    // SIGKILL cannot be caught, so the program has no chance to write out anything it still holds.
    // What the file contains now was written while it ran.
    stream->Signal(SIGKILL);
    EXPECT_FALSE(stream->Wait(std::chrono::seconds(10)).has_value()) << "killed, not ended";
    const std::string text = ReadBytes(csv);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const TKvctlRun rows = Python(CsvCheck, csv);
    ASSERT_EQ(rows.Exit, 0) << rows.Err << text;
    // At least as many and not exactly as many: the program may have taken further readings
    // between the last line read here and the signal.
    EXPECT_GE(std::stoi(rows.Out), Taken) << "every line shown is in the file";
}

TEST_F(KvctlTest, AFullFileEndsWithAWholeLineAndTheStreamGoesOn)
{
    Serve(TServed::Vexlink2, {"--module", "KV-430:1"});
    const auto csv = File("full.csv");
    constexpr std::size_t Limit = 700;
    // Thirty rows, each a time of 29 characters and eight readings, need well over 2000 bytes, so
    // the limit of 700 is reached after a few of them.
    const TKvctlRun run =
        RunWithFileLimit(Limit, {"read", "analog", "--every", "0", "--count", "30", "--csv", csv.string()});
    EXPECT_EQ(run.Exit, 1) << run.Err;
    EXPECT_EQ(LinesOf(run.Out).size(), 30u) << "the readings go on on standard output";
    // The failure is told once, not again for each reading that no longer fits.
    EXPECT_EQ(LinesOf(run.Err).size(), 1u) << run.Err;
    EXPECT_THAT(run.Err, HasSubstr("File too large: the file ends with the last whole line"));
    const std::string text = ReadBytes(csv);
    EXPECT_LE(text.size(), Limit);
    // A row that fits only in part must not remain: the file has to end with a line end and stay
    // readable as a table.
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(Python(CsvCheck, csv).Exit, 0) << text;
}

TEST_F(KvctlTest, ALinkFailureInAStreamLeavesAGapRowAndTheExitOfAnAbsentModule)
{
    // The module has four inputs and each takes one command, so eight answered commands are two
    // complete readings. The third finds no reply.
    Serve(TServed::Vexlink2, {"--module", "KV-230:1", "--fault", "no-reply:command=0,skip=8"});
    const auto csv = File("gap.csv");
    const TKvctlRun run =
        Run({"read", "analog", "--every", "0", "--count", "10", "--csv", csv.string(), "--json"});
    EXPECT_EQ(run.Exit, 5) << run.Err;
    EXPECT_THAT(run.Err, HasSubstr("kvctl: 4: "));
    const auto lines = LinesOf(run.Out);
    // Ten readings were asked for; the stream ends with the failed third one, which has a line of
    // its own with the error.
    ASSERT_EQ(lines.size(), 3u) << run.Out;
    EXPECT_THAT(lines[2], HasSubstr("\"error\": 4, \"text\": "));
    const auto rows = LinesOf(ReadBytes(csv));
    ASSERT_EQ(rows.size(), 4u);
    // The time is followed by four commas and nothing else: an empty cell for each input. A script
    // so sees the gap and cannot take it for a zero.
    EXPECT_TRUE(std::regex_match(rows[3], std::regex(R"(\d{4}-\d\d-\d\dT[\d:.]+[+-]\d\d:\d\d,,,,)")))
        << rows[3];
    EXPECT_EQ(Python(CsvCheck, csv).Out, "3\n");
}

} // namespace
