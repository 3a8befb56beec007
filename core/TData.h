/*
 * Defines the record that carries connection parameters, link state and module configuration
 * through the program. Its numeric fields have no initialisers, so SetDataDefaults must fill a new
 * record before anything reads it.
 */
#pragma once

#include "core/InterfaceKinds.h"
#include "core/TModuleConfig.h"
#include "abi/DriverAbi.h"

#include <array>
#include <cstdint>
#include <string>

using TDriverInitBlock = std::array<KvInitEntry, KV_INIT_BLOCK_ENTRIES>;

// Everything the program keeps between dialogs during one run. Strings are UTF-8.
struct TData {
    std::uint8_t InterfaceKind;
    std::uint8_t ModuleAddress;
    std::uint32_t BaudRate;
    std::uint8_t Parity;
    std::uint16_t IsaBaseAddress;
    // Eight bits wide: a port of 300 in the settings file arrives here as 44.
    std::uint8_t ComPortNumber;
    std::string IpAddress;
    std::int32_t UdpPort;
    std::uint32_t UdpTimeout;
    // 4 or 6; LoadSettings turns any other value into 4.
    std::int32_t IpVersion;
    std::int32_t EuartIndex;
    std::string StatusText;
    std::int32_t LinkHandle;
    bool Connected;
    std::string ModuleName;
    TDriverInitBlock DriverInitBlock;
    TModuleConfig ModuleConfig;
};

void SetDataDefaults(TData *data);
