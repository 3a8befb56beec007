#pragma once

#include "core/TModuleConfig.h"
#include "module/ConfigTransfer.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The settings of block 0 that the configuration dialogs know, kept as a readable INI file that
// can be versioned: the module's identity and the date in [Module], one key per field in
// [Block 0], the masks as eight hexadecimal digits.
struct TConfigFile {
    std::string ModuleName; // "KV-430   v.1.05", as identified
    std::string Date;       // ISO 8601, when the settings were read
    TModuleConfig Config{};
};

// Every byte the dialogs read and write: address and speed, the ranges, the digital masks.
std::vector<TConfigStep> KnownSettingsSteps();
// The field a step fills, e.g. "AinRange3" or "DinNegation byte 1".
std::string StepFieldName(const TConfigStep &step);

bool SaveConfigFile(const std::filesystem::path &file, const TConfigFile &content, std::string &error);
// Nothing, with the reason, for a file that is missing, unreadable, lacks a key or holds a value
// out of its field's range: a broken file is never half applied.
std::optional<TConfigFile> LoadConfigFile(const std::filesystem::path &file, std::string &error);

// The steps whose bytes differ between the two, in transfer order.
std::vector<TConfigStep> DifferingSteps(const TModuleConfig &from, const TModuleConfig &to);
