#pragma once

#include <filesystem>

// The path itself when nothing lies there yet, otherwise the first free "name-2.pdf",
// "name-3.pdf" … beside it: what a save proposes so as not to overwrite a file.
std::filesystem::path FreeFileName(const std::filesystem::path &wanted);
