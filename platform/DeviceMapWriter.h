#pragma once

#include <filesystem>
#include <string_view>

// Why a binding was not written; the file is untouched then.
enum class TBindResult {
    Bound,
    KeyNotWritable, // empty, or holding '=' or a line break
    PathEmpty,
    PathHasLineBreak,   // the line would end inside the path
    PathHasOuterBlanks, // a reader trims blanks, tabs and CR at either end
    FileUnusable,       // not a regular file, or larger than the map may be
    FileNotWritable,
};

// Points the key at the device in the mapping file: the first line of the key is replaced and
// later ones (which would override it) dropped, or a line is appended; every other line stays as
// it was. The file and its folder are created when missing, and replaced atomically. Nothing is
// written unless the new line reads back as exactly this key and path.
TBindResult BindDeviceInMap(const std::filesystem::path &file, std::string_view key,
                            std::string_view devicePath);
