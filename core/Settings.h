#pragma once

#include "core/TData.h"

#include <filesystem>

// "Ostracfg.ini" beside the executable, or in the user's configuration folder when that
// folder is not writable.
std::filesystem::path SettingsFilePath();

// Overlays the settings file onto the record; false for a null record or a file without
// an interface kind.
bool LoadSettings(TData *data);
bool LoadSettings(TData *data, const std::filesystem::path &file);

// Writes the connection settings; false only for a null record.
bool SaveSettings(const TData *data);
bool SaveSettings(const TData *data, const std::filesystem::path &file);
