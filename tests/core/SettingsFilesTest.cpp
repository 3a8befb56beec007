/*
 * Checks where the settings files lie and what is read from them. A SettingsFiles pair keeps the
 * file to load apart from the file to save, since a read-only installation can supply defaults
 * that the user's own file later replaces. The first two tests cover the choice of that pair and
 * the user folders it can draw on, the third the real executable's folder. The last two write a
 * settings file and read the journal path and the language back through it.
 */
#include "core/Settings.h"

#include "platform/ExecutablePath.h"
#include "platform/UserLanguage.h"
#include "tests/platform/ScopedEnvironment.h"
#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <unistd.h>

TEST(SettingsFiles, ChoosesBetweenTheExecutableFolderAndTheUserFolder)
{
    TemporaryFolder folder;
    const auto program = folder.Path() / "program";
    const auto user = folder.Path() / "user";
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(user);
    const auto besideProgram = program / "Ostracfg.ini";
    const auto ofUser = user / "Ostracfg.ini";

    // A writable program folder takes both roles, even if the user has a file. Otherwise saving
    // goes to the user's folder, and loading does too unless only the program's file exists.
    struct Case {
        const char *name;
        // Handed to ChooseSettingsFiles as an argument, not set as folder permissions, so the
        // read-only rows also work for root, whom permissions would not stop.
        bool writable;
        bool programFileExists;
        bool userFileExists;
        std::filesystem::path load;
        std::filesystem::path save;
    };
    const Case cases[] = {
        {"writable program folder", true, true, true, besideProgram, besideProgram},
        {"writable, no files yet", true, false, false, besideProgram, besideProgram},
        {"read-only, no files", false, false, false, ofUser, ofUser},
        {"read-only with a system-wide default", false, true, false, besideProgram, ofUser},
        {"read-only, the user saved before", false, true, true, ofUser, ofUser},
        {"read-only, only a user file", false, false, true, ofUser, ofUser},
    };
    for (const auto &c : cases) {
        // Both files go before each case, so that only those the row asks for exist when the
        // choice is made.
        std::filesystem::remove(besideProgram);
        std::filesystem::remove(ofUser);
        if (c.programFileExists) {
            WriteBytes(besideProgram, "");
        }
        if (c.userFileExists) {
            WriteBytes(ofUser, "");
        }
        const auto files = ChooseSettingsFiles(program, c.writable, user);
        EXPECT_EQ(files.Load, c.load) << c.name;
        EXPECT_EQ(files.Save, c.save) << c.name;
    }
}

TEST(SettingsFiles, UserFoldersFollowTheXdgBaseDirectories)
{
    // Set for the whole test, as the defaults in the loop below are built from it.
    const ScopedEnvironment home("HOME", "/home/technik");
    {
        const ScopedEnvironment configHome("XDG_CONFIG_HOME", "/srv/config");
        const ScopedEnvironment dataHome("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(UserConfigFolder(), "/srv/config/Ostracfg");
        EXPECT_EQ(UserDataFolder(), "/srv/data/Ostracfg");
    }
    // A relative path counts as no value, as the XDG specification has it, and both folders fall
    // back to their defaults under HOME. The cast gives the list a single element type; a bare
    // nullptr beside string literals would not compile.
    for (const char *ignored : {static_cast<const char *>(nullptr), "", "relative/config"}) {
        const ScopedEnvironment configHome("XDG_CONFIG_HOME", ignored);
        const ScopedEnvironment dataHome("XDG_DATA_HOME", ignored);
        EXPECT_EQ(UserConfigFolder(), "/home/technik/.config/Ostracfg");
        EXPECT_EQ(UserDataFolder(), "/home/technik/.local/share/Ostracfg");
    }
}

TEST(SettingsFiles, CurrentFileLiesBesideAWritableExecutable)
{
    const auto folder = ExecutableFolder();
    // In a read-only folder the choice may fall on the user's file, so the expectation below would
    // not hold.
    if (::access(folder.c_str(), W_OK) != 0) {
        GTEST_SKIP() << "the test folder is not writable";
    }
    EXPECT_EQ(SettingsFilePath(), folder / "Ostracfg.ini");
}

TEST(SettingsFiles, TheCalibrationJournalLiesWhereTheSettingsSayOrBesideThem)
{
    TemporaryFolder system;
    TemporaryFolder user;
    // A system-wide install: read beside the executable, saved in the user's folder.
    const SettingsFiles files{system.Path() / "Ostracfg.ini", user.Path() / "Ostracfg.ini"};
    // An absolute "Deník" is taken as it stands, and a relative one starts from the loaded file's
    // folder: "qa/deník.csv" ends up under system. Without a value the journal goes beside the
    // saved file, under user. The third row also shows that the section's case and the spaces
    // around "=" do not matter.
    const struct {
        const char *Ini;
        std::filesystem::path Journal;
    } cases[] = {
        {nullptr, user.Path() / "Ostracfg-kalibrace.csv"},
        {"[Kalibrace]\nDeník=\n", user.Path() / "Ostracfg-kalibrace.csv"},
        {"[kalibrace]\nDeník = /srv/qa/kalibrace.csv\n", "/srv/qa/kalibrace.csv"},
        {"[Kalibrace]\nDeník=qa/deník.csv\n", system.Path() / "qa/deník.csv"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Ini == nullptr ? "no settings file" : c.Ini);
        std::filesystem::remove(files.Load);
        if (c.Ini != nullptr)
            WriteBytes(files.Load, c.Ini);
        EXPECT_EQ(CalibrationJournalFile(files), c.Journal);
    }
}

TEST(SettingsFiles, TheLanguageSettingOverridesTheLocale)
{
    TemporaryFolder folder;
    const SettingsFiles files{folder.Path() / "Ostracfg.ini", folder.Path() / "Ostracfg.ini"};
    // With an English locale, Czech can come only from the settings file. LC_ALL and LC_MESSAGES
    // would outrank LANG, so they are overridden as well.
    const ScopedEnvironment lang("LANG", "en_US.UTF-8");
    const ScopedEnvironment messages("LC_MESSAGES", nullptr);
    const ScopedEnvironment all("LC_ALL", nullptr);
    // Rows that give no language expect the locale's English; only "cs" departs from it.
    const struct {
        const char *Ini;
        TUserLanguage Expected;
    } cases[] = {
        {nullptr, TUserLanguage::English},
        {"[Jazyk]\nJazyk=cs\n", TUserLanguage::Czech},
        {"[jazyk]\njazyk = EN\n", TUserLanguage::English},
        {"[Jazyk]\nJazyk=\n", TUserLanguage::English},
        {"[Připojení]\nRozhraní=COMx\n", TUserLanguage::English},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Ini == nullptr ? "no settings file" : c.Ini);
        std::filesystem::remove(files.Load);
        if (c.Ini != nullptr)
            WriteBytes(files.Load, c.Ini);
        // LanguageSetting reads the value from the file, and ChooseLanguage weighs it against the
        // locale, so the two are tested as one chain.
        EXPECT_EQ(ChooseLanguage(LanguageSetting(files)), c.Expected);
    }
}
