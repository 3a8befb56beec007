/*
 * Wraps dlopen, dlsym and dlclose; lookup and unload both accept a null handle, so a failed load
 * can be passed on to either.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

TLibraryHandle LoadDynamicLibrary(const std::string &path)
{
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void *FindLibrarySymbol(TLibraryHandle library, const std::string &name)
{
    if (library == nullptr)
        return nullptr;
    return dlsym(library, name.c_str());
}

void UnloadDynamicLibrary(TLibraryHandle library)
{
    if (library != nullptr)
        dlclose(library);
}
