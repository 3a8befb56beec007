/*
 * Works out where calibration records are kept and which older journals may exist. The values come
 * from the file the settings are loaded from, and relative paths are resolved against that file's
 * folder. The journal candidates are gathered in a fixed order through AddOnce, which drops
 * repeats.
 */
#include "core/RecordSettings.h"

#include "devices/UserConfigFolder.h"
#include "platform/IniFile.h"

#include <algorithm>

namespace {

constexpr const char *RecordsSection = "Kalibrace";
constexpr const char *OldJournalName = "Ostracfg-kalibrace.csv";

std::filesystem::path FromSettings(const SettingsFiles &files, const std::string &configured)
{
    const std::filesystem::path path(configured);
    // An absolute path is used as it stands; shared/records in /etc/x/Ostracfg.ini becomes
    // /etc/x/shared/records.
    return path.is_absolute() ? path : files.Load.parent_path() / path;
}

void AddOnce(std::vector<std::filesystem::path> &paths, const std::filesystem::path &path)
{
    // Normalised before the comparison, so a/../b and b count as one path. This works on the text
    // only and does not resolve symbolic links.
    const std::filesystem::path normal = path.lexically_normal();
    if (!path.empty() && std::find(paths.begin(), paths.end(), normal) == paths.end())
        paths.push_back(normal);
}

} // namespace

TRecordSettings CalibrationRecordSettings(const SettingsFiles &files,
                                          const std::filesystem::path &executableFolder)
{
    const IniFile settings(files.Load);
    TRecordSettings records;
    const std::string folder = settings.ReadString(RecordsSection, "Složka", "");
    const std::string oldJournal = settings.ReadString(RecordsSection, "Deník", "");
    // A station whose users shared a journal through "Deník" goes on sharing its folder.
    if (!folder.empty())
        records.Folder = FromSettings(files, folder);
    else if (!oldJournal.empty())
        records.Folder = FromSettings(files, oldJournal).parent_path();
    else
        records.Folder = UserDataFolder();
    records.Folder = records.Folder.lexically_normal();
    records.StationPrefix = settings.ReadString(RecordsSection, "Stanice", "");
    // An empty folder would leave a bare file name, which would be looked up in the working
    // directory.
    if (!executableFolder.empty())
        AddOnce(records.OldJournals, executableFolder / OldJournalName);
    AddOnce(records.OldJournals, UserConfigFolder() / OldJournalName);
    // With settings kept beside the executable and no journal configured, this is the first path
    // again and is not added twice.
    AddOnce(records.OldJournals, CalibrationJournalFile(files));
    return records;
}
