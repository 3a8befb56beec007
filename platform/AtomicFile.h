#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

// Called with the finished temporary file just before it replaces the original; returning false
// abandons the save.
using BeforeReplaceHook = std::function<bool(const std::filesystem::path &temporaryFile)>;

// Writes the content to a temporary file ".<name>.tmp<pid>-<n>" beside the file and renames it
// over the file (what a symbolic link points at), so a crash never leaves a half-written file;
// the file's permissions are kept. Temporary files of saves that were killed are removed. On
// failure the original stays untouched.
bool ReplaceFileAtomically(const std::filesystem::path &file, std::string_view content,
                           const BeforeReplaceHook &beforeReplace = {});
