#include "module/ModelRules.h"

#include "platform/TextEncoding.h"

namespace {
constexpr std::size_t ModelNameLength = 6;
}

std::string ModelOf(const std::string &moduleName)
{
    // Characters, not bytes: a letter beyond ASCII is never cut in half.
    return Utf8Prefix(moduleName, ModelNameLength);
}

bool HasFourAnalogInputs(const std::string &model)
{
    return model == "KV-230" || model == "KV-232";
}

bool MeasuresCurrentOnly(const std::string &model)
{
    return model == "KV-232" || model == "KV-432";
}

TModuleIdentity IdentityOf(const std::string &moduleName)
{
    const std::string versionMark = " v.";
    const std::size_t mark = moduleName.find(versionMark);
    TModuleIdentity identity{moduleName.substr(0, mark), ""};
    if (mark != std::string::npos)
        identity.Version = moduleName.substr(mark + versionMark.size());
    // The type name is padded with blanks to eight characters.
    identity.TypeName.erase(identity.TypeName.find_last_not_of(' ') + 1);
    identity.Version.erase(identity.Version.find_last_not_of(' ') + 1);
    return identity;
}
