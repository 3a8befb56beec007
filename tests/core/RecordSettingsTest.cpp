/*
 * Checks what CalibrationRecordSettings makes of a settings file: the folder for records, the
 * station prefix and the list of old journals. Each case writes its text to the file to load, or
 * leaves that file absent, and compares all three results. A last check covers settings kept in
 * the program's own folder.
 */
#include "core/RecordSettings.h"

#include "tests/platform/ScopedEnvironment.h"
#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordSettings, TheRecordsLiveInTheDataFolderOrWhereTheSettingsSay)
{
    // Two separate folders show which one a path was derived from: a relative "Složka" is resolved
    // against the loaded file's folder, the default old journal against the saved file's.
    TemporaryFolder system;
    TemporaryFolder user;
    const ScopedEnvironment dataHome("XDG_DATA_HOME", "/srv/data");
    const ScopedEnvironment configHome("XDG_CONFIG_HOME", "/srv/config");
    const SettingsFiles files{system.Path() / "Ostracfg.ini", user.Path() / "Ostracfg.ini"};
    const std::filesystem::path program = "/opt/kv/bin";
    const std::filesystem::path besideProgram = program / "Ostracfg-kalibrace.csv";
    const std::filesystem::path inConfig = "/srv/config/Ostracfg/Ostracfg-kalibrace.csv";
    // Old is compared in order: beside the program, in the configuration folder, then the journal
    // the settings name or the default one. Paths compare element by element, so
    // "sdílené/../záznamy" must come back already reduced to "záznamy".
    const struct {
        const char *Ini;
        std::filesystem::path Folder;
        std::string Prefix;
        std::vector<std::filesystem::path> Old;
    } cases[] = {
        {nullptr,
         "/srv/data/Ostracfg",
         "",
         {besideProgram, inConfig, user.Path() / "Ostracfg-kalibrace.csv"}},
        {"[Kalibrace]\nSložka=/srv/qa/kalibrace\nStanice=OVA1\n",
         "/srv/qa/kalibrace",
         "OVA1",
         {besideProgram, inConfig, user.Path() / "Ostracfg-kalibrace.csv"}},
        {"[Kalibrace]\nSložka=sdílené/../záznamy\n",
         system.Path() / "záznamy",
         "",
         {besideProgram, inConfig, user.Path() / "Ostracfg-kalibrace.csv"}},
        // A station that shared its journal through "Deník" goes on sharing that folder.
        {"[Kalibrace]\nDeník=/srv/qa/deník.csv\n",
         "/srv/qa",
         "",
         {besideProgram, inConfig, "/srv/qa/deník.csv"}},
        {"[Kalibrace]\nDeník=/srv/qa/deník.csv\nSložka=/srv/nové\n",
         "/srv/nové",
         "",
         {besideProgram, inConfig, "/srv/qa/deník.csv"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Ini == nullptr ? "no settings file" : c.Ini);
        // The file of the previous case must not leak into one without settings; removing an
        // absent file is no error.
        std::filesystem::remove(files.Load);
        if (c.Ini != nullptr)
            WriteBytes(files.Load, c.Ini);
        const TRecordSettings records = CalibrationRecordSettings(files, program);
        EXPECT_EQ(records.Folder, c.Folder);
        EXPECT_EQ(records.StationPrefix, c.Prefix);
        EXPECT_EQ(records.OldJournals, c.Old);
    }
    // The program's own folder beside the user's: one old journal, not two.
    const SettingsFiles besideTheProgram{program / "Ostracfg.ini", program / "Ostracfg.ini"};
    // Here the third candidate equals besideProgram, so two entries remain instead of three.
    EXPECT_EQ(CalibrationRecordSettings(besideTheProgram, program).OldJournals,
              (std::vector<std::filesystem::path>{besideProgram, inConfig}));
}

} // namespace
