#pragma once

#include "core/Settings.h"

#include <filesystem>
#include <string>
#include <vector>

// Where the calibration records live, as the settings file ("Kalibrace") has it: "Složka" names
// the folder a station's users share; unset, the folder of "Deník" (the journal file of earlier
// versions), else the user's data folder ($XDG_DATA_HOME/Ostracfg). "Stanice" is the station's
// prefix of the certificate numbers. Relative paths are taken from the folder of the settings
// file.
struct TRecordSettings {
    std::filesystem::path Folder;
    std::string StationPrefix;
    // The journals of earlier versions: beside the executable, in the user's configuration
    // folder, and where "Deník" points (or its default beside the settings file).
    std::vector<std::filesystem::path> OldJournals;
};
TRecordSettings CalibrationRecordSettings(const SettingsFiles &files,
                                          const std::filesystem::path &executableFolder);
