#pragma once

#include <filesystem>

// $XDG_CONFIG_HOME/Ostracfg, or ~/.config/Ostracfg: where the tool and the drivers keep what a
// user of a system-wide install chooses (settings, device mapping).
std::filesystem::path UserConfigFolder();

// $XDG_DATA_HOME/Ostracfg, or ~/.local/share/Ostracfg: where the tool keeps the records a user
// must not lose with a build folder (the calibration journal and its counter).
std::filesystem::path UserDataFolder();
