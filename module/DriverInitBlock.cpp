/*
 * Packs the parameters of an interface into the block of entries that its driver expects. The
 * functions for single interfaces fill in just the parameters they know and pass them to
 * DriverInitBlockOf, which puts them in the order given by the description of the kind.
 */
#include "module/DriverInitBlock.h"

TDriverInitBlock ComPortInitBlock(std::int32_t port)
{
    return DriverInitBlockOf(ikComPort, {.ComPort = port});
}

TDriverInitBlock IsaCardInitBlock(std::uint16_t baseAddress)
{
    return DriverInitBlockOf(ikIsaCard, {.IsaBase = baseAddress});
}

// The block holds the address of the characters of ipText, not a copy. The string must therefore
// outlive every use of the block and stay unchanged meanwhile; a temporary passed here would leave
// a dangling pointer.
TDriverInitBlock LanInitBlock(const std::string &ipText, std::int32_t udpPort, std::uint32_t udpTimeoutMs,
                              std::int32_t ipVersion)
{
    return DriverInitBlockOf(ikLanConverter, {.IpAddress = ipText.c_str(),
                                              .UdpPort = udpPort,
                                              .UdpTimeoutMs = udpTimeoutMs,
                                              .IpVersion = ipVersion});
}

TDriverInitBlock MultiCardInitBlock(std::int32_t channel)
{
    return DriverInitBlockOf(ikPciMultiCard, {.Channel = channel});
}

TDriverInitBlock DriverInitBlockOf(std::uint8_t kind, const TInterfaceParameters &parameters)
{
    // Starts zeroed, so an unknown kind yields a block of zeros and entries without a parameter
    // stay 0.
    TDriverInitBlock block{};
    const auto *description = InterfaceKindDescription(kind);
    if (description == nullptr)
        return block;
    // The position in InitEntries is the position in the block. If a kind lists UdpPort at index
    // 1, the port goes to block[1].
    for (std::size_t entry = 0; entry < description->InitEntries.size(); ++entry) {
        switch (description->InitEntries[entry]) {
        case TKindParameter::ComPort:
            block[entry] = parameters.ComPort;
            break;
        case TKindParameter::IsaBase:
            block[entry] = parameters.IsaBase;
            break;
        case TKindParameter::IpAddress:
            // The entries are integers, so the pointer is stored as its numeric value.
            block[entry] = reinterpret_cast<KvInitEntry>(parameters.IpAddress);
            break;
        case TKindParameter::UdpPort:
            block[entry] = parameters.UdpPort;
            break;
        case TKindParameter::UdpTimeout:
            block[entry] = parameters.UdpTimeoutMs;
            break;
        case TKindParameter::IpVersion:
            block[entry] = parameters.IpVersion;
            break;
        case TKindParameter::Channel:
            block[entry] = parameters.Channel;
            break;
        // These store nothing but still take up their position, so the entries after them keep
        // their index.
        case TKindParameter::Parity:
        case TKindParameter::None:
            break;
        }
    }
    return block;
}
