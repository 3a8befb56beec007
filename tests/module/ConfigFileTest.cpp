#include "module/ConfigFile.h"

#include "link/ModuleCatalogue.h"
#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The mask bytes are unlike each other so that their order shows in the file: byte 0 is the
// lowest, so 0F 00 80 FF is written as 0xFF80000F. The last analogue range differs from the other
// seven for the same reason.
TConfigFile Sample()
{
    TConfigFile content{"KV-432   v.1.05", "2026-12-16T07:10:00Z", DefaultModuleConfig()};
    content.Config.Address = 17;
    content.Config.BaudCode = 8;
    content.Config.AinRange = {4, 4, 4, 4, 4, 4, 4, 3};
    content.Config.DinNegation = {0x0F, 0x00, 0x80, 0xFF};
    content.Config.DoutInitial = {0x01, 0x00, 0x00, 0x80};
    return content;
}

// Changes the first occurrence only. A missing search text fails the test, because the case would
// otherwise run on unaltered text.
std::string Replaced(std::string text, const std::string &from, const std::string &to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A file as the first kvctl wrote it: no format, no end marker.
const std::string FirstFormat = "[Module]\nName=KV-432   v.1.05\nModel=KV-432\nDate=2026-12-16T07:10:00Z\n\n"
                                "[Block 0]\nAddress=17\nBaudCode=8\nAinRange0=4\nAinRange1=4\nAinRange2=4\n"
                                "AinRange3=4\nAinRange4=4\nAinRange5=4\nAinRange6=4\nAinRange7=3\n"
                                "DoutInitial=0x80000001\nDinNegation=0xFF80000F\nDoutNegation=0xFFFFFFFF\n";

TEST(ConfigFileTest, KeepsEveryKnownFieldReadablyAndGivesItBack)
{
    TemporaryFolder folder;
    const auto file = folder.Path() / "module.ini";
    WriteBytes(file, "[Old]\nleft=over\n");
    std::string error;
    ASSERT_TRUE(SaveConfigFile(file, Sample(), error)) << error;

    const std::string text = ReadBytes(file);
    EXPECT_EQ(text.find("[Old]"), std::string::npos) << "a saved file holds nothing of an older one";
    for (const char *line :
         {"Name=KV-432   v.1.05", "Model=KV-432", "Date=2026-12-16T07:10:00Z", "[Block 0]", "\nAddress=17\n",
          "\nBaudCode=8 ; 115200 Bd\n", "\nAinRange7=3 ; 0 - 1V\n", "\nAinRange0=4 ; 0 - 20mA\n",
          "DinNegation=0xFF80000F", "DoutInitial=0x80000001", "DoutNegation=0xFFFFFFFF", "Format=2"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    EXPECT_EQ(text.substr(text.size() - 7), "\n[End]\n");

    const auto loaded = LoadConfigFile(file, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->ModuleName, "KV-432   v.1.05");
    EXPECT_EQ(loaded->Date, "2026-12-16T07:10:00Z");
    EXPECT_EQ(loaded->Config, Sample().Config);
}

TEST(ConfigFileTest, EveryByteAModuleCanHoldComesBackAsItWas)
{
    // As value runs through 0 to 255, each field takes every possible byte once.
    for (int value = 0; value < 256; ++value) {
        SCOPED_TRACE(value);
        TConfigFile content = Sample();
        // Each byte of the file a different value, so that no two keys can be swapped unseen.
        int offset = 0;
        // 37 is odd, so its multiples modulo 256 do not repeat within the 22 steps; offset 7, for
        // example, gives value + 3 after the overflow.
        for (const TConfigStep &step : KnownSettingsSteps())
            RecordByte(content.Config, step) = static_cast<std::uint8_t>(value + 37 * offset++);
        std::string error;
        const auto loaded = ParseConfigFile(ConfigFileText(content), error);
        ASSERT_TRUE(loaded) << error;
        EXPECT_EQ(loaded->Config, content.Config);
    }
}

TEST(ConfigFileTest, NamesTheFileCanHoldComeBackAndTheModelIsCutByCharacters)
{
    // Spaces at either end and quotation marks belong to the name and must not be trimmed or
    // stripped by the parser.
    for (const std::string name :
         {"KV-43š  v.1.05", "KV-430   v.1.0 ", " KV-430  v.1.05", "\"KV-430\"  v.1.05"}) {
        SCOPED_TRACE(name);
        std::string error;
        const std::string text = ConfigFileText({name, "", DefaultModuleConfig()});
        const auto loaded = ParseConfigFile(text, error);
        ASSERT_TRUE(loaded) << error;
        EXPECT_EQ(loaded->ModuleName, name);
    }
    // In UTF-8 the letter š takes two bytes, so this model is six characters but seven bytes long;
    // a cut after six bytes would split the letter.
    EXPECT_NE(ConfigFileText({"KV-43š  v.1.05", "", {}}).find("\nModel=KV-43š\n"), std::string::npos);
    std::string error;
    const auto control = ParseConfigFile(ConfigFileText({"KV-430\n\r v.1.05", "", {}}), error);
    ASSERT_TRUE(control) << error;
    EXPECT_EQ(control->ModuleName, "KV-430?? v.1.05") << "a line break in a name cannot break the file";
}

// A cut may still load if it costs no value, such as the final line break. The first format ends
// with a mask, and a mask with missing digits is refused, so a cut inside that last line cannot
// pass as a smaller number.
TEST(ConfigFileTest, AFileCutAnywhereIsRefusedUnlessNothingWasLost)
{
    const std::string whole = ConfigFileText(Sample());
    for (const std::string &text : {whole, FirstFormat}) {
        for (std::size_t length = 0; length <= text.size(); ++length) {
            std::string error;
            const auto loaded = ParseConfigFile(text.substr(0, length), error);
            if (loaded)
                EXPECT_EQ(loaded->Config, Sample().Config) << "cut after " << length << " bytes";
            else
                EXPECT_FALSE(error.empty());
        }
    }
    std::string error;
    // This cut leaves all the values in place and loses only the end marker, which is enough for a
    // refusal in the current format.
    EXPECT_FALSE(ParseConfigFile(whole.substr(0, whole.find("[End]")), error));
    EXPECT_NE(error.find("[End] is missing"), std::string::npos) << error;
    EXPECT_TRUE(ParseConfigFile(FirstFormat, error)) << "files of the first kvctl still read: " << error;
}

TEST(ConfigFileTest, ABrokenFileIsRefusedWithTheKeyThatBrokeIt)
{
    const std::string good = ConfigFileText(Sample());
    struct Case {
        std::string Text;
        std::string Reason;
    };
    const Case cases[] = {
        {good.substr(0, good.find("AinRange5")) + "\n[End]\n", "AinRange5 is missing"},
        {Replaced(good, "Address=17", "Address=256"), "line 8: Address = 256 is not a byte 0..255"},
        {Replaced(good, "BaudCode=8", "BaudCode=fast"), "BaudCode = fast is not a byte"},
        {Replaced(good, "BaudCode=8", "BaudCode=0x8"), "BaudCode = 0x8 is not a byte"},
        {Replaced(good, "BaudCode=8", "BaudCode=-1"), "BaudCode = -1 is not a byte"},
        {Replaced(good, "BaudCode=8", "BaudCode="), "BaudCode =  is not a byte"},
        {Replaced(good, "DoutNegation=0xFFFFFFFF", "DoutNegation=0xFF"), "DoutNegation = 0xFF is not a mask"},
        {Replaced(good, "DinNegation=0xFF80000F", "DinNegation=0x1FF80000F"), "DinNegation = 0x1FF80000F"},
        {Replaced(good, "DinNegation=0xFF80000F", "DinNegation=0xFF80000G"), "DinNegation = 0xFF80000G"},
        {Replaced(good, "DoutInitial=0x80000001", "DoutInitial=80000001"), "DoutInitial = 80000001"},
        {Replaced(good, "DoutInitial=0x80000001", "DoutInitial=-1"), "DoutInitial = -1"},
        {Replaced(good, "AinRange3=4", "AinRange3=4\nAinRange3=0"), "AinRange3 appears twice"},
        {Replaced(good, "AinRange3=4", "ainrange3=4\nAINRANGE3=0"), "AINRANGE3 appears twice"},
        {good + "[Block 0]\n", "nothing may follow [End]"},
        {Replaced(good, "[End]", "[Block 0]\nAddress=3\n[End]"), "[Block 0] appears twice"},
        {Replaced(good, "AinRange3=4", "AinRange3=4\nAinRange8=1"), "[Block 0] has no key AinRange8"},
        {Replaced(good, "[End]", "[Block 1]\n[End]"), "[Block 1] is not a section"},
        {Replaced(good, "AinRange3=4 ; 0 - 20mA", "AinRange3 4"), "\"AinRange3 4\" is not a key=value line"},
        {Replaced(good, "AinRange3=4 ; 0 - 20mA", "AinRange3 ; =4"), "[Block 0] has no key AinRange3 ;"},
        {Replaced(good, "BaudCode=8 ; 115200 Bd", "BaudCode=8 # 115200 Bd"),
         "BaudCode = 8 # 115200 Bd is not"},
        {Replaced(good, "BaudCode=8 ; 115200 Bd", "BaudCode=8 fast ; 115200 Bd"), "BaudCode = 8 fast is not"},
        {Replaced(good, "BaudCode=8 ; 115200 Bd", "BaudCode= ; 115200 Bd"), "BaudCode =  is not a byte"},
        {Replaced(good, "DoutNegation=0xFFFFFFFF", "DoutNegation=0xFFFF ; FFFF"),
         "DoutNegation = 0xFFFF is not"},
        {Replaced(good, "Format=2", "Format=2 ; two"), "Format 2 ; two is not known"},
        {"Name=x\n" + good, "line 1: \"Name=x\" is not a key=value line of a section"},
        {Replaced(good, "Format=2", "Format=3"), "Format 3 is not known"},
        {Replaced(good, "Name=KV-432   v.1.05", "Nam=x"), "[Module] has no key Nam"},
        {Replaced(good, "Name=KV-432   v.1.05\n", ""), "[Module] Name is missing"},
        {"", "[Module] Name is missing"},
        {std::string(ConfigFileSizeLimit + 1, '#'), "larger than 64 KiB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Reason);
        std::string error;
        EXPECT_FALSE(ParseConfigFile(c.Text, error));
        EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
    }
}

// The codes are named after their values; a file reads the same with those comments, without
// them (as the earlier versions wrote it) and with comments of the user's own.
TEST(ConfigFileTest, CodesAreNamedInCommentsThatTheReaderPassesOver)
{
    TConfigFile odd = Sample();
    odd.Config.BaudCode = 12;
    odd.Config.AinRange[6] = 255;
    const std::string text = ConfigFileText(odd);
    for (const char *line : {"\nBaudCode=12 ; not a speed code\n", "\nAinRange6=255 ; not a range code\n",
                             "\nAinRange5=4 ; 0 - 20mA\n", "\nDoutInitial=0x80000001\n", "\nAddress=17\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;

    std::string bare;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        bare += line.substr(0, line.find(" ; ")) + "\n";
        at = end + 1;
    }
    ASSERT_EQ(bare.find(';'), std::string::npos) << bare;
    const std::string own =
        Replaced(Replaced(text, "Address=17", "Address = 17;bay 3"), "DinNegation=0xFF80000F",
                 "DinNegation=0xFF80000F   ; inputs 0..3 inverted");
    for (const std::string &version : {text, bare, own}) {
        std::string error;
        const auto loaded = ParseConfigFile(version, error);
        ASSERT_TRUE(loaded) << error << " in\n" << version;
        EXPECT_EQ(loaded->Config, odd.Config);
    }
    // The module's name is no code: a ';' in it stays.
    TConfigFile named = Sample();
    named.ModuleName = "KV-432;x v.1.05";
    std::string error;
    const auto loaded = ParseConfigFile(ConfigFileText(named), error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->ModuleName, "KV-432;x v.1.05");
}

// Accepted here are a byte order mark, Windows line ends, comments, indented keys in lower case,
// and lower-case hexadecimal digits. Numbers are decimal even with a leading zero: 017 means 17,
// not octal 15. After [End] a comment may follow, though a section may not.
TEST(ConfigFileTest, EditsThatChangeNoValueAreTaken)
{
    const std::string good = ConfigFileText(Sample());
    std::string windows;
    for (const char c : good)
        windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string &text :
         {"\xEF\xBB\xBF" + good, windows, Replaced(good, "Address=17", "; bay 3\n  address = 017  "),
          Replaced(good, "DoutNegation=0xFFFFFFFF", "DoutNegation=0xffffffff"), good + "\n# the end\n"}) {
        std::string error;
        const auto loaded = ParseConfigFile(text, error);
        ASSERT_TRUE(loaded) << error << " in\n" << text;
        EXPECT_EQ(loaded->Config, Sample().Config);
    }
}

TEST(ConfigFileTest, AFileIsCheckedBeforeItIsRead)
{
    TemporaryFolder folder;
    const auto file = folder.Path() / "huge.ini";
    // A sparse file: its size says enough, its bytes are never read.
    {
        const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(descriptor, 0);
        // Extending the empty file with ftruncate gives it a size of 224 MiB without writing any
        // data.
        ASSERT_EQ(::ftruncate(descriptor, off_t{224} * 1024 * 1024), 0);
        ::close(descriptor);
    }
    std::string error;
    EXPECT_FALSE(LoadConfigFile(file, error));
    EXPECT_NE(error.find("larger than 64 KiB"), std::string::npos) << error;
    EXPECT_FALSE(LoadConfigFile(folder.Path() / "absent.ini", error));
    EXPECT_NE(error.find("no such file"), std::string::npos);
    EXPECT_FALSE(LoadConfigFile(folder.Path(), error)) << "a folder is no file";
    // The same path now holds a normal file and loads, so the first refusal was due to the size
    // alone.
    WriteBytes(file, ConfigFileText(Sample()));
    EXPECT_TRUE(LoadConfigFile(file, error)) << error;
}

// Steps work on single bytes: a changed analogue range is named by its channel, a changed mask by
// its name and the byte within it.
TEST(ConfigFileTest, DifferingStepsNameTheFieldsThatChanged)
{
    const TModuleConfig from = Sample().Config;
    TModuleConfig to = from;
    EXPECT_TRUE(DifferingSteps(from, to).empty());
    to.AinRange[5] = 0;
    to.DoutNegation[2] = 0x0F;
    const auto steps = DifferingSteps(from, to);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].MemoryAddress, SettingsAddress::AinRange(5));
    EXPECT_EQ(StepFieldName(steps[0]), "AinRange5");
    EXPECT_EQ(steps[1].MemoryAddress, 40);
    EXPECT_EQ(StepFieldName(steps[1]), "DoutNegation byte 2");
    // Address and speed code, eight analogue ranges, and three masks of four bytes each make 22
    // steps.
    EXPECT_EQ(KnownSettingsSteps().size(), 2u + 8u + 12u);
}

} // namespace
