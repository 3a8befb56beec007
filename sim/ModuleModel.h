#pragma once

#include <optional>
#include <string_view>

namespace kvsim {

enum class ModuleModel { KV230, KV232, KV430, KV432 };

struct ModuleModelInfo {
    std::string_view TypeName; // as the module reports it, without padding
    int AnalogInputs;
    bool CurrentOnly;
};

const ModuleModelInfo &InfoOf(ModuleModel model);

// Accepts "KV-430", "kv430" and the like.
std::optional<ModuleModel> ParseModuleModel(std::string_view text);

} // namespace kvsim
