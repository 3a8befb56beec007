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
    if (const passwd *entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return {};
}

} // namespace

std::filesystem::path UserConfigFolder()
{
    // A relative XDG_CONFIG_HOME is to be ignored, as the XDG base directory rules say.
    std::filesystem::path base;
    if (const char *configHome = std::getenv("XDG_CONFIG_HOME"); configHome != nullptr) {
        base = configHome;
    }
    if (!base.is_absolute()) {
        base = HomeFolder() / ".config";
    }
    return base / "Ostracfg";
}
