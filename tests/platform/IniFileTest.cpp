/*
 * Checks how IniFile reads, edits and saves a file, mostly by comparing exact bytes. A test
 * usually writes test.ini into its own temporary folder, opens it, changes values in memory and
 * calls Save(), which alone brings the changes to disk. Saving goes through a temporary file in
 * the same folder that then replaces the original, so several tests also check which files are
 * left, and that the permissions and a symbolic link survive.
 */
#include "platform/IniFile.h"

#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// GoogleTest builds a new fixture for each test, so no test sees the files of another.
class IniFileTest : public testing::Test {
protected:
    // Only names the file; it does not exist until a test creates it.
    std::filesystem::path File() const { return folder.Path() / "test.ini"; }

    // Writes the content, applies the edits and returns the saved bytes.
    template <typename Edit> std::string SaveEdited(std::string_view content, Edit edit)
    {
        WriteBytes(File(), content);
        IniFile ini(File());
        edit(ini);
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        EXPECT_TRUE(ini.Save());
        return ReadBytes(File());
    }

    TemporaryFolder folder;
};

// Contains the awkward cases on purpose: a key ahead of the first section, a key and a section
// that occur twice, blanks around names and values, an empty value and a quoted one.
constexpr std::string_view Sample = "; comment\n"
                                    "top=level\n"
                                    "[Připojení]\n"
                                    "  Rozhraní =  LX-3310  \n"
                                    "Adresa=7\n"
                                    "Prázdný=\n"
                                    "Uvozovky=\" a b \"\n"
                                    "Adresa=8\n"
                                    "\n"
                                    "[ Bázová sekce ]\n"
                                    "Bázová adresa = 768\n"
                                    "[Připojení]\n"
                                    "Rychlost=19200\n";

} // namespace

TEST_F(IniFileTest, ReadsWithTheRulesOfTheWindowsProfileFunctions)
{
    WriteBytes(File(), Sample);
    const IniFile ini(File());
    struct Case {
        const char *section;
        const char *key;
        const char *expected;
    };
    // Names match regardless of case, accented letters included, but "Pripojeni" without its
    // accents is a different name. The first Adresa wins, so the result is 7 and not 8. An empty
    // value is returned as empty, not as the default, and quotes are removed while the blanks
    // inside them stay.
    const Case cases[] = {
        {"Připojení", "Rozhraní", "LX-3310"},
        {"PŘIPOJENÍ", "ROZHRANÍ", "LX-3310"},
        {"připojení", "adresa", "7"},
        {"Připojení", "Prázdný", ""},
        {"Připojení", "Uvozovky", " a b "},
        {"bázová sekce", "BÁZOVÁ ADRESA", "768"},
        // Only the first of two equal sections counts.
        {"Připojení", "Rychlost", "default"},
        {"Připojení", "top", "default"},
        {"Pripojeni", "Adresa", "default"},
        {"Připojení", "; comment", "default"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.expected) << c.section << "/" << c.key;
    }
}

TEST_F(IniFileTest, ReadIntegerAcceptsOnlyWhole32BitNumbers)
{
    struct Case {
        const char *value;
        std::int32_t expected;
    };
    // The default -99 marks a refusal, as no value in the table means -99. Hexadecimal numbers may
    // use all 32 bits, so $FFFFFFFF reads as -1, while decimal 2147483648 is out of range. A
    // leading zero does not mean octal. The smallest number is written as a subtraction because
    // 2147483648 does not fit an int before the minus applies.
    const Case cases[] = {
        {"42", 42},
        {"  -7 ", -7},
        {"+7", 7},
        {"007", 7},
        {"$1F", 31},
        {"0x1f", 31},
        {"0X1F", 31},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", -99},
        {"-2147483649", -99},
        {"$100000000", -99},
        {"99999999999999999999999", -99},
        {"12abc", -99},
        {"1 2", -99},
        {"1.5", -99},
        {"0x", -99},
        {"$", -99},
        {"-", -99},
        {"- 5", -99},
        {"$G", -99},
        {"", -99},
    };
    // Appended, not joined to a literal in front, which GCC 12 takes for an overlap.
    const auto key = [](std::size_t i) { return std::string("k").append(std::to_string(i)); };
    std::string content = "[S]\n";
    // Gives each case its own key, k0, k1 and so on, so that one file serves the whole table.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        content.append(key(i)).append("=").append(cases[i].value).append("\n");
    }
    WriteBytes(File(), content);
    const IniFile ini(File());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ini.ReadInteger("S", key(i), -99), cases[i].expected)
            << "\"" << cases[i].value << "\"";
    }
    EXPECT_EQ(ini.ReadInteger("S", "missing", -99), -99);
}

TEST_F(IniFileTest, SaveChangesOnlyWhatWasWritten)
{
    const auto saved = SaveEdited(Sample, [](IniFile &ini) {
        // Only the value changes: the file's spelling of the key and the blanks in front of the
        // value stay, while those behind it go.
        EXPECT_TRUE(ini.WriteString("PŘIPOJENÍ", "ROZHRANÍ", "COMx"));
        // A new key goes below the last key of the first matching section, ahead of the empty line
        // that ends it.
        EXPECT_TRUE(ini.WriteInteger("připojení", "Nový klíč", -5));
        EXPECT_TRUE(ini.WriteString("Bázová sekce", "Další", "x"));
        EXPECT_TRUE(ini.WriteString("Nová sekce", "Klíč s mezerou", "hodnota"));
    });
    EXPECT_EQ(saved, "; comment\n"
                     "top=level\n"
                     "[Připojení]\n"
                     "  Rozhraní =  COMx\n"
                     "Adresa=7\n"
                     "Prázdný=\n"
                     "Uvozovky=\" a b \"\n"
                     "Adresa=8\n"
                     "Nový klíč=-5\n"
                     "\n"
                     "[ Bázová sekce ]\n"
                     "Bázová adresa = 768\n"
                     "Další=x\n"
                     "[Připojení]\n"
                     "Rychlost=19200\n"
                     "\n"
                     "[Nová sekce]\n"
                     "Klíč s mezerou=hodnota\n");
}

TEST_F(IniFileTest, KeepsLineEndingsAndAddsToAnUnterminatedLastLine)
{
    // The last line has no ending, so it first gets one; otherwise z=3 would join y=2. The added
    // lines use \r\n like the rest of the file.
    const auto saved = SaveEdited("[A]\r\nx=1\r\n[B]\r\ny=2", [](IniFile &ini) {
        ini.WriteString("B", "z", "3");
        ini.WriteString("C", "w", "4");
    });
    EXPECT_EQ(saved, "[A]\r\nx=1\r\n[B]\r\ny=2\r\nz=3\r\n\r\n[C]\r\nw=4\r\n");
}

TEST_F(IniFileTest, RefusesNamesAndValuesThatWouldBreakTheFile)
{
    const std::string content = "[A]\nx=1\n";
    const auto saved = SaveEdited(content, [](IniFile &ini) {
        // Written out, this value would start a section of its own.
        EXPECT_FALSE(ini.WriteString("A", "x", "1\n[Injected]"));
        EXPECT_FALSE(ini.WriteString("A", "x", "1\r"));
        // Such a line would read back as key x with the value y=1.
        EXPECT_FALSE(ini.WriteString("A", "x=y", "1"));
        EXPECT_FALSE(ini.WriteString("A", "", "1"));
        EXPECT_FALSE(ini.WriteString("A", ";x", "1"));
        EXPECT_FALSE(ini.WriteString("A]", "x", "1"));
        EXPECT_FALSE(ini.WriteString(" ", "x", "1"));
        // The length is given because a plain C string would end at the zero byte and pass as the
        // valid key x.
        EXPECT_FALSE(ini.WriteString("A", std::string_view("x\0y", 3), "1"));
    });
    EXPECT_EQ(saved, content);
}

TEST_F(IniFileTest, NewFileIsUtf8WithoutBom)
{
    IniFile ini(File());
    // A missing file counts as readable and empty, unlike one that exists but cannot be read.
    EXPECT_TRUE(ini.IsReadable());
    ini.WriteString("Připojení", "Rozhraní", "COMx");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadBytes(File()), "[Připojení]\nRozhraní=COMx\n");
}

TEST_F(IniFileTest, KeepsTheEncodingOfTheFile)
{
    struct Case {
        std::string original;
        IniFileEncoding encoding;
        std::string saved;
    };
    // The third content is not valid UTF-8, since F8 cannot start a character, and is taken as
    // CP1250. Its expected text is split after \xD8 because the escape would otherwise take in the
    // letters a and d as further hexadecimal digits.
    const Case cases[] = {
        {"[Připojení]\nA=1\n", IniFileEncoding::Utf8, "[Připojení]\nA=1\nŘadič=ž\n"},
        {"\xEF\xBB\xBF[Připojení]\nA=1\n", IniFileEncoding::Utf8WithBom,
         "\xEF\xBB\xBF[Připojení]\nA=1\nŘadič=ž\n"},
        {"[P\xF8ipojen\xED]\nA=1\n", IniFileEncoding::Cp1250,
         "[P\xF8ipojen\xED]\nA=1\n\xD8"
         "adi\xE8=\x9E\n"},
    };
    for (const auto &c : cases) {
        WriteBytes(File(), c.original);
        IniFile ini(File());
        EXPECT_EQ(ini.Encoding(), c.encoding);
        EXPECT_EQ(ini.ReadString("PŘIPOJENÍ", "a", ""), "1");
        ini.WriteString("Připojení", "Řadič", "ž");
        ASSERT_TRUE(ini.Save());
        EXPECT_EQ(ReadBytes(File()), c.saved);
    }
}

TEST_F(IniFileTest, Cp1250FileGetsQuestionMarksForCharactersItCannotHold)
{
    // The byte E8 makes this a CP1250 file. That code page has č but no check mark, which becomes
    // a question mark while the save still succeeds.
    const auto saved = SaveEdited("[S]\nk=\xE8\n", [](IniFile &ini) { ini.WriteString("S", "k", "✓ č"); });
    EXPECT_EQ(saved, "[S]\nk=? \xE8\n");
}

TEST_F(IniFileTest, SaveStoppedBeforeTheRenameLosesNothing)
{
    const std::string original = "; keep me\n[Připojení]\nAdresa=7\n";
    WriteBytes(File(), original);
    IniFile ini(File());
    ini.WriteString("Připojení", "Adresa", "9");
    std::string temporaryContent;
    // The hook runs when the temporary file is complete but the original is still in place;
    // returning false stops the save there.
    ini.SetBeforeReplaceHook([&](const std::filesystem::path &temporary) {
        temporaryContent = ReadBytes(temporary);
        // The same folder means the same file system, which a rename needs to replace the file in
        // one step.
        EXPECT_EQ(temporary.parent_path(), folder.Path());
        EXPECT_EQ(ReadBytes(File()), original);
        return false;
    });
    EXPECT_FALSE(ini.Save());
    EXPECT_EQ(temporaryContent, "; keep me\n[Připojení]\nAdresa=9\n");
    EXPECT_EQ(ReadBytes(File()), original);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"test.ini"});

    // The stopped save kept the edit in memory, so saving again without the hook writes it.
    ini.SetBeforeReplaceHook({});
    EXPECT_TRUE(ini.Save());
    EXPECT_EQ(ReadBytes(File()), temporaryContent);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"test.ini"});
}

TEST_F(IniFileTest, SaveRemovesOnlyOurStaleTemporaryFiles)
{
    // Yields a process number that is no longer in use. The child has to be waited for, because
    // until then it still counts as an existing process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string gone = std::to_string(child);
    // The parent process keeps running during the test, so its number stands for a live owner.
    const std::string alive = std::to_string(::getppid());

    // The first belongs to an ended process and goes whatever its age; the second has a live owner
    // and goes only because it is made old below.
    const std::vector<std::string> removed{".test.ini.tmp" + gone + "-0", ".test.ini.tmp" + alive + "-1"};
    // Each name misses one condition: a fresh file of a live process, an extra suffix, no number
    // after the process, no leading dot, another ini file.
    const std::vector<std::string> kept{".test.ini.tmp" + alive + "-2", ".test.ini.tmp" + gone + "-3.bak",
                                        ".test.ini.tmp" + gone, "test.ini.tmp" + gone + "-0",
                                        ".other.ini.tmp" + gone + "-0"};
    for (const auto &name : removed) {
        WriteBytes(folder.Path() / name, "[S]\n");
    }
    for (const auto &name : kept) {
        WriteBytes(folder.Path() / name, "[S]\n");
    }
    // A save of a live process still running after two minutes was killed long ago.
    std::filesystem::last_write_time(folder.Path() / removed[1],
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2));
    // Has a matching name and an ended owner, but is a folder and therefore stays.
    std::filesystem::create_directory(folder.Path() / (".test.ini.tmp" + gone + "-4"));

    IniFile ini(File());
    ini.WriteString("S", "k", "1");
    ASSERT_TRUE(ini.Save());

    auto expected = kept;
    expected.push_back(".test.ini.tmp" + gone + "-4");
    expected.push_back("test.ini");
    // Both lists are sorted because a folder gives its entries in no fixed order.
    std::ranges::sort(expected);
    auto entries = folder.Entries();
    std::ranges::sort(entries);
    EXPECT_EQ(entries, expected);
}

TEST_F(IniFileTest, SaveKeepsThePermissionsAndTheSymbolicLink)
{
    const auto target = folder.Path() / "real.ini";
    WriteBytes(target, "[S]\nk=1\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // The ini path is only a link, so a rename onto it would leave a regular file there and
    // real.ini unchanged.
    std::filesystem::create_symlink(target, File());

    IniFile ini(File());
    ini.WriteString("S", "k", "2");
    ASSERT_TRUE(ini.Save());

    EXPECT_TRUE(std::filesystem::is_symlink(File()));
    EXPECT_EQ(ReadBytes(target), "[S]\nk=2\n");
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(IniFileTest, SaveReportsFailureAndLeavesWhatItCannotReadAlone)
{
    IniFile inMissingFolder(folder.Path() / "missing" / "test.ini");
    inMissingFolder.WriteString("S", "k", "1");
    // Save does not create missing folders, so it fails here.
    EXPECT_FALSE(inMissingFolder.Save());

    // A folder in place of the file cannot be read, so it must not be replaced either.
    std::filesystem::create_directory(File());
    IniFile unreadable(File());
    EXPECT_FALSE(unreadable.IsReadable());
    EXPECT_EQ(unreadable.ReadString("S", "k", "default"), "default");
    unreadable.WriteString("S", "k", "1");
    EXPECT_FALSE(unreadable.Save());
    EXPECT_TRUE(std::filesystem::is_directory(File()));
    // The failed save leaves no temporary file behind either.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"test.ini"});
}
