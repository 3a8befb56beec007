#pragma once

#include <filesystem>

// $XDG_CONFIG_HOME/Ostracfg, or ~/.config/Ostracfg: where the tool and the drivers keep what a
// user of a system-wide install chooses (settings, device mapping).
std::filesystem::path UserConfigFolder();
