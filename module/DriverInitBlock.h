#pragma once

#include "core/InterfaceKinds.h"
#include "core/TData.h"

#include <cstdint>
#include <string>

// The Init block of each interface kind; entries a kind does not use stay 0.
TDriverInitBlock ComPortInitBlock(std::int32_t port); // kinds 0 and 5
TDriverInitBlock IsaCardInitBlock(std::uint16_t baseAddress);
// The block holds the address of ipText, which must outlive the Init call.
TDriverInitBlock LanInitBlock(const std::string &ipText, std::int32_t udpPort, std::uint32_t udpTimeoutMs,
                              std::int32_t ipVersion);
TDriverInitBlock MultiCardInitBlock(std::int32_t channel);

// The Init block of any kind, its entries as the kind's description places them; all 0 for a
// kind outside the table. The dialog and kvctl make their blocks here.
TDriverInitBlock DriverInitBlockOf(std::uint8_t kind, const TInterfaceParameters &parameters);
