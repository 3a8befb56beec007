#include "records/CalibrationJournal.h"

#include "core/Settings.h"
#include "devices/UserConfigFolder.h"
#include "platform/ExecutablePath.h"
#include "platform/IniFile.h"

#include <algorithm>

namespace {

constexpr const char *RecordsSection = "Kalibrace";

// A relative path in the settings file is taken from the folder of the file.
std::filesystem::path FromSettings(const SettingsFiles &files, const std::string &configured)
{
    const std::filesystem::path path(configured);
    return path.is_absolute() ? path : files.Load.parent_path() / path;
}

void AddOnce(std::vector<std::filesystem::path> &paths, const std::filesystem::path &path)
{
    const std::filesystem::path normal = path.lexically_normal();
    if (!path.empty() && std::find(paths.begin(), paths.end(), normal) == paths.end())
        paths.push_back(normal);
}

} // namespace

TRecordPlace CalibrationRecordPlace()
{
    const SettingsFiles files = CurrentSettingsFiles();
    const IniFile settings(files.Load);
    TRecordPlace place;
    const std::string folder = settings.ReadString(RecordsSection, "Složka", "");
    const std::string oldJournal = settings.ReadString(RecordsSection, "Deník", "");
    // A station whose users shared a journal through "Deník" goes on sharing its folder.
    if (!folder.empty())
        place.Folder = FromSettings(files, folder);
    else if (!oldJournal.empty())
        place.Folder = FromSettings(files, oldJournal).parent_path();
    else
        place.Folder = UserDataFolder();
    place.Folder = place.Folder.lexically_normal();
    place.StationPrefix = settings.ReadString(RecordsSection, "Stanice", "");
    if (const std::filesystem::path executable = ExecutableFolder(); !executable.empty())
        AddOnce(place.OldJournals, executable / OldJournalFileName);
    AddOnce(place.OldJournals, UserConfigFolder() / OldJournalFileName);
    AddOnce(place.OldJournals, CalibrationJournalFile(files));
    std::erase(place.OldJournals, place.Journal());
    return place;
}
