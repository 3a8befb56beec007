/*
 * Holds the table of module types and looks it up by enum value or by a typed name.
 */
#include "sim/ModuleModel.h"

#include <array>
#include <cctype>
#include <string>

namespace kvsim {

namespace {

// The order must match ModuleModel, as InfoOf indexes by the enum value and ParseModuleModel casts
// an index back to it.
constexpr std::array<ModuleModelInfo, 4> Models{{
    {"KV-230", 4, false},
    {"KV-232", 4, true},
    {"KV-430", 8, false},
    {"KV-432", 8, true},
}};

std::string Normalised(std::string_view text)
{
    std::string result;
    for (char c : text) {
        if (c != '-')
            result += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

} // namespace

const ModuleModelInfo &InfoOf(ModuleModel model)
{
    return Models[static_cast<std::size_t>(model)];
}

std::optional<ModuleModel> ParseModuleModel(std::string_view text)
{
    // Both sides are normalised, so "kv430" and "KV-430" each compare as "KV430".
    const std::string wanted = Normalised(text);
    for (std::size_t i = 0; i < Models.size(); ++i) {
        if (Normalised(Models[i].TypeName) == wanted)
            return static_cast<ModuleModel>(i);
    }
    return std::nullopt;
}

} // namespace kvsim
