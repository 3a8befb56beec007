/*
 * Composes the user's configuration and data folder paths from the environment, else from the home
 * folder, and creates nothing on disk.
 */
#include "devices/UserConfigFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

std::filesystem::path HomeFolder()
{
    if (const char *home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    // Reached only when HOME is unset or empty; getuid gives the real user, not the effective one.
    if (const passwd *entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return {};
}

// A relative base folder is to be ignored, as the XDG base directory rules say.
std::filesystem::path XdgFolder(const char *variable, const std::filesystem::path &besideHome)
{
    std::filesystem::path base;
    if (const char *value = std::getenv(variable); value != nullptr) {
        base = value;
    }
    // An unset or empty variable leaves base empty, which is not absolute, so it takes this
    // fallback too.
    if (!base.is_absolute()) {
        base = HomeFolder() / besideHome;
    }
    return base / "Ostracfg";
}

} // namespace

std::filesystem::path UserConfigFolder()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path UserDataFolder()
{
    return XdgFolder("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}
