#pragma once

#include "core/TData.h"
#include "devices/UserConfigFolder.h"

#include <filesystem>
#include <string_view>

inline constexpr const char *SettingsFileName = "Ostracfg.ini";

// The text "Připojení"/"Rozhraní" holds for a kind ("COMx" ... "PCX-3314Q"); empty outside 0..6.
std::string_view InterfaceKindText(std::uint8_t kind);

// Where the settings are read from and written to. They differ only for a system-wide install
// whose default file beside the executable is read until the user saves a file of their own.
struct SettingsFiles {
    std::filesystem::path Load;
    std::filesystem::path Save;
};

// "Ostracfg.ini" beside the executable when that folder is writable (and not the installed
// program's folder, see CurrentSettingsFiles), otherwise in the user's
// configuration folder, falling back for reading to the file beside the executable.
SettingsFiles ChooseSettingsFiles(const std::filesystem::path &executableFolder,
                                  bool executableFolderWritable,
                                  const std::filesystem::path &userConfigFolder);
SettingsFiles CurrentSettingsFiles();
// The file that SaveSettings writes.
std::filesystem::path SettingsFilePath();

// The CSV calibration journal of earlier versions, taken over by the chained one
// (core/RecordSettings): "Kalibrace"/"Deník" of the settings file, a relative path taken from
// the folder of the file that holds it; unset, "Ostracfg-kalibrace.csv" beside the file the
// settings are saved to.
std::filesystem::path CalibrationJournalFile(const SettingsFiles &files);

// The language the user chose over the locale's: "Jazyk"/"Jazyk" of the settings file, "cs" or
// "en"; empty when the file has none.
std::string LanguageSetting(const SettingsFiles &files);

// Overlays the settings file onto the record; false for a null record or a file without
// an interface kind.
bool LoadSettings(TData *data);
bool LoadSettings(TData *data, const std::filesystem::path &file);

// Writes the connection settings; false for a null record or when the file cannot be written.
bool SaveSettings(const TData *data);
bool SaveSettings(const TData *data, const std::filesystem::path &file);
// A first save to files.Save builds on files.Load, so that a user's own file keeps what the
// system-wide default held for the other interface kinds.
bool SaveSettings(const TData *data, const SettingsFiles &files);
