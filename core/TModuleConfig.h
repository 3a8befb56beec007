#pragma once

#include <array>
#include <cstdint>

// Mirror of the module's configuration settings (memory block 0), byte for byte.
struct TModuleConfig {
    std::uint8_t Address;
    std::uint8_t BaudCode;
    std::array<std::uint8_t, 2> Reserved1;
    std::array<std::uint8_t, 8> AinRange;
    std::uint8_t Reserved2;
    std::array<std::uint8_t, 4> DinNegation;
    std::array<std::uint8_t, 4> DoutNegation;
    std::array<std::uint8_t, 4> DoutInitial;

    bool operator==(const TModuleConfig &) const = default;
};
static_assert(sizeof(TModuleConfig) == 25);

TModuleConfig DefaultModuleConfig();
