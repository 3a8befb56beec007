#pragma once

#include <string>

// Thin layer over the platform's dynamic loader. Handles are plain pointers; null means failure.
using TLibraryHandle = void *;

// Binds every symbol at load time (a missing dependency fails here, not at the first call) and
// keeps the library's symbols out of the global namespace.
TLibraryHandle LoadDynamicLibrary(const std::string &path);
void *FindLibrarySymbol(TLibraryHandle library, const std::string &name);
void UnloadDynamicLibrary(TLibraryHandle library);

template <typename Function> Function FindLibraryFunction(TLibraryHandle library, const std::string &name)
{
    return reinterpret_cast<Function>(FindLibrarySymbol(library, name));
}
