/*
 * Builds the default module configuration: everything zero except the fields set here.
 */
#include "core/TModuleConfig.h"

TModuleConfig DefaultModuleConfig()
{
    TModuleConfig config{};
    config.Address = 1;
    config.BaudCode = 4;
    config.Reserved2 = 8;
    config.DinNegation.fill(0xFF);
    config.DoutNegation.fill(0xFF);
    return config;
}
