/*
 * Asks the dynamic loader which file holds this very function and returns the absolute path of
 * that file's folder.
 */
#include "drivers/transport/LibraryFolder.h"

#include <dlfcn.h>

std::filesystem::path LibraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&LibraryFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};
    // With an error code, absolute reports failure without throwing.
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(info.dli_fname, error);
    return error ? std::filesystem::path{} : file.parent_path();
}
