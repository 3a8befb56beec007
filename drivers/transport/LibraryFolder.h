#pragma once

#include <filesystem>

// The folder of the shared object (or executable) that this code is linked into; empty when the
// loader cannot tell.
std::filesystem::path LibraryFolder();
