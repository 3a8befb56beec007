#include "module/ConfigFile.h"

#include "link/ModuleCatalogue.h"
#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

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

TEST(ConfigFileTest, KeepsEveryKnownFieldReadablyAndGivesItBack)
{
    TemporaryFolder folder;
    const auto file = folder.Path() / "module.ini";
    WriteBytes(file, "[Old]\nleft=over\n");
    std::string error;
    ASSERT_TRUE(SaveConfigFile(file, Sample(), error)) << error;

    const std::string text = ReadBytes(file);
    EXPECT_EQ(text.find("[Old]"), std::string::npos) << "a saved file holds nothing of an older one";
    for (const char *line : {"Name=KV-432   v.1.05", "Model=KV-432", "Date=2026-12-16T07:10:00Z", "[Block 0]",
                             "Address=17", "BaudCode=8", "AinRange7=3", "DinNegation=0xFF80000F",
                             "DoutInitial=0x80000001", "DoutNegation=0xFFFFFFFF"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;

    const auto loaded = LoadConfigFile(file, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->ModuleName, "KV-432   v.1.05");
    EXPECT_EQ(loaded->Date, "2026-12-16T07:10:00Z");
    EXPECT_EQ(loaded->Config, Sample().Config);
}

TEST(ConfigFileTest, ABrokenFileIsRefusedWithTheKeyThatBrokeIt)
{
    TemporaryFolder folder;
    const auto file = folder.Path() / "module.ini";
    std::string error;
    ASSERT_TRUE(SaveConfigFile(file, Sample(), error));
    const std::string good = ReadBytes(file);

    struct Case {
        std::string Text;
        std::string Reason;
    };
    const auto replaced = [&](const std::string &from, const std::string &to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    for (const Case &c :
         {Case{good.substr(0, good.find("AinRange5")), "AinRange5 is missing"},
          Case{replaced("AinRange2=4", "AinRange2=5"), "AinRange2 = 5 is not a number 0..4"},
          Case{replaced("Address=17", "Address=300"), "Address = 300 is not a number 0..255"},
          Case{replaced("BaudCode=8", "BaudCode=fast"), "BaudCode = fast"},
          Case{replaced("DinNegation=0xFF80000F", "DinNegation=0x1FF80000F"), "DinNegation"},
          Case{replaced("DoutInitial=0x80000001", "DoutInitial=-1"), "DoutInitial = -1"},
          Case{replaced("Name=KV-432   v.1.05", "Nam=x"), "Name is missing"}, Case{"", "Name is missing"}}) {
        SCOPED_TRACE(c.Reason);
        WriteBytes(file, c.Text);
        error.clear();
        EXPECT_FALSE(LoadConfigFile(file, error));
        EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
    }
    EXPECT_FALSE(LoadConfigFile(folder.Path() / "absent.ini", error));
    EXPECT_NE(error.find("no such file"), std::string::npos);
    EXPECT_FALSE(LoadConfigFile(folder.Path(), error)) << "a folder is no file";
}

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
    EXPECT_EQ(KnownSettingsSteps().size(), 2u + 8u + 12u);
}

} // namespace
