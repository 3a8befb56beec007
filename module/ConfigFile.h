#pragma once

#include "core/TModuleConfig.h"
#include "module/ConfigTransfer.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The settings of block 0 that the configuration dialogs know, kept as a readable INI file that
// can be versioned: the module's identity, the date and the file's format in [Module], one key
// per field in [Block 0], the masks as 0x and eight hexadecimal digits, and [End] last, so that a
// file cut short is told from a whole one.
struct TConfigFile {
    std::string ModuleName; // "KV-430   v.1.05", as identified
    std::string Date;       // ISO 8601, when the settings were read
    TModuleConfig Config{};
};

// Far more than a settings file ever holds; a larger file is refused before it is read.
inline constexpr std::size_t ConfigFileSizeLimit = 64 * 1024;

// Every byte the dialogs read and write: address and speed, the ranges, the digital masks.
std::vector<TConfigStep> KnownSettingsSteps();
// The field a step fills, e.g. "AinRange3" or "DinNegation byte 1".
std::string StepFieldName(const TConfigStep &step);

// The keys of [Block 0] in file order, each with its value as the file writes it: a byte in
// decimal, a mask as "0x0000FFFF"; a code also with what it means, which the file writes as a
// comment after the value ("BaudCode=4 ; 9600 Bd").
struct TConfigKey {
    std::string Key;
    std::string Text;
    bool Mask;
    std::string Meaning; // empty for a value that is no code
};
std::vector<TConfigKey> ConfigKeys(const TModuleConfig &config);

// The module's name as the file can hold it: control characters become '?'.
std::string ModuleNameForFile(const std::string &moduleName);

std::string ConfigFileText(const TConfigFile &content);
// Replaces the file atomically.
bool SaveConfigFile(const std::filesystem::path &file, const TConfigFile &content, std::string &error);

// Nothing, with the line and the reason, unless the whole text is a valid file: every key once
// and in its exact format, nothing unknown, and the end marker that files of this format carry.
// A value of [Block 0] may be followed by a comment after ';'. Every byte value 0..255 is taken,
// as a module holds any of them.
std::optional<TConfigFile> ParseConfigFile(std::string_view text, std::string &error);
// The same for a file ("-" is standard input), refused unreadable, missing or too large
// before anything is parsed: a broken file is never half applied.
std::optional<TConfigFile> LoadConfigFile(const std::filesystem::path &file, std::string &error);

// The steps whose bytes differ between the two, in transfer order.
std::vector<TConfigStep> DifferingSteps(const TModuleConfig &from, const TModuleConfig &to);
