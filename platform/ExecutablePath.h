#pragma once

#include <filesystem>

// The folder of the running executable (from /proc/self/exe).
std::filesystem::path ExecutableFolder();
