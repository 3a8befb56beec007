#include "module/ModelRules.h"

namespace {
constexpr std::size_t ModelNameLength = 6;
}

std::string ModelOf(const std::string &moduleName)
{
    return moduleName.substr(0, ModelNameLength);
}

bool HasFourAnalogInputs(const std::string &model)
{
    return model == "KV-230" || model == "KV-232";
}

bool MeasuresCurrentOnly(const std::string &model)
{
    return model == "KV-232" || model == "KV-432";
}
