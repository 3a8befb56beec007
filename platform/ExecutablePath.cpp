/*
 * Reads the executable's link through the error_code overload, so a failure gives an empty path,
 * not an exception.
 */
#include "platform/ExecutablePath.h"

#include <system_error>

std::filesystem::path ExecutableFolder()
{
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return executable.parent_path();
}
