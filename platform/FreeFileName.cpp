#include "platform/FreeFileName.h"

#include <string>

std::filesystem::path FreeFileName(const std::filesystem::path &wanted)
{
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(wanted, error)))
        return wanted;
    const std::string stem = wanted.stem().string();
    const std::string extension = wanted.extension().string();
    for (int n = 2; n < 100000; ++n) {
        std::filesystem::path candidate = wanted.parent_path() / (stem + "-" + std::to_string(n) + extension);
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, error)))
            return candidate;
    }
    return wanted; // the save dialog asks before it overwrites
}
