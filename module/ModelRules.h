#pragma once

#include <string>

// What the windows derive from the identified module: the model is the first six characters of
// its name ("KV-430   v.1.05" is "KV-430"); a shorter or unknown name counts as an eight-input
// voltage module.
std::string ModelOf(const std::string &moduleName);
// The KV-230 and KV-232 have AIN0 to AIN3 only.
bool HasFourAnalogInputs(const std::string &model);
// The KV-232 and KV-432 measure current only.
bool MeasuresCurrentOnly(const std::string &model);

// The type name and the version of an identified module: "KV-430   v.1.05" gives "KV-430" and
// "1.05". A name without " v." is all type name.
struct TModuleIdentity {
    std::string TypeName;
    std::string Version;
};
TModuleIdentity IdentityOf(const std::string &moduleName);
