#pragma once

#include "abi/DriverAbi.h"

#include <cstdint>

// Init of each interface kind: finds the kind's device, opens the link and stores its handle.
namespace KindInit {

inline constexpr int MaxComPort = 256;
// Longer than any numeric IPv6 address with a scope name.
inline constexpr std::size_t MaxIpTextLength = 128;

std::int32_t ComPortVexlink2(std::int32_t *handle, std::int32_t port);         // kind 0
std::int32_t IsaCard(std::int32_t *handle, std::int32_t baseAddress);          // kind 1
std::int32_t PciCard(std::int32_t *handle);                                    // kind 2
std::int32_t UsbConverter(std::int32_t *handle);                               // kind 3
std::int32_t LanConverter(std::int32_t *handle, const KvInitEntry *block);     // kind 4
std::int32_t ComPortModbus(std::int32_t *handle, std::int32_t port);           // kind 5
std::int32_t MultiCardChannel(std::int32_t *handle, const KvInitEntry *block); // kind 6

} // namespace KindInit
