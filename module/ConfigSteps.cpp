/*
 * Builds the lists that pair a module memory address with a byte offset in TModuleConfig. The
 * transfer functions walk such a list from front to back, so the order of the entries here is the
 * order of the requests.
 */
#include "module/ConfigSteps.h"

#include "link/ModuleCatalogue.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr int MaskBytes = 4;

// The bytes of a mask are consecutive in the record, but their module addresses need not be, so
// each address is asked from the given function. Byte 2 of a mask pairs address(2) with
// fieldOffset + 2.
void AppendMask(std::vector<TConfigStep> &steps, std::uint8_t (*address)(int), std::size_t fieldOffset)
{
    for (int byte = 0; byte < MaskBytes; ++byte)
        steps.push_back({address(byte), fieldOffset + static_cast<std::size_t>(byte)});
}

} // namespace

std::vector<TConfigStep> AddressAndSpeedSteps()
{
    return {
        {SettingsAddress::Address, offsetof(TModuleConfig, Address)},
        {SettingsAddress::BaudCode, offsetof(TModuleConfig, BaudCode)},
    };
}

std::vector<TConfigStep> AnalogRangeSteps()
{
    std::vector<TConfigStep> steps;
    for (int input = 0; input < AnalogInputCount; ++input)
        steps.push_back({SettingsAddress::AinRange(input),
                         offsetof(TModuleConfig, AinRange) + static_cast<std::size_t>(input)});
    return steps;
}

std::vector<TConfigStep> DigitalConfigSteps()
{
    std::vector<TConfigStep> steps;
    AppendMask(steps, SettingsAddress::DoutInitial, offsetof(TModuleConfig, DoutInitial));
    AppendMask(steps, SettingsAddress::DinNegation, offsetof(TModuleConfig, DinNegation));
    AppendMask(steps, SettingsAddress::DoutNegation, offsetof(TModuleConfig, DoutNegation));
    return steps;
}
