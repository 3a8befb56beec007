#include "module/DriverInitBlock.h"

TDriverInitBlock ComPortInitBlock(std::int32_t port)
{
    TDriverInitBlock block{};
    block[KV_INIT_COM_PORT] = port;
    return block;
}

TDriverInitBlock IsaCardInitBlock(std::uint16_t baseAddress)
{
    TDriverInitBlock block{};
    block[KV_INIT_ISA_BASE] = baseAddress;
    return block;
}

TDriverInitBlock LanInitBlock(const std::string &ipText, std::int32_t udpPort, std::uint32_t udpTimeoutMs,
                              std::int32_t ipVersion)
{
    TDriverInitBlock block{};
    block[KV_INIT_LAN_IP_TEXT] = reinterpret_cast<KvInitEntry>(ipText.c_str());
    block[KV_INIT_LAN_UDP_PORT] = udpPort;
    block[KV_INIT_LAN_UDP_TIMEOUT] = udpTimeoutMs;
    block[KV_INIT_LAN_IP_VERSION] = ipVersion;
    return block;
}

TDriverInitBlock MultiCardInitBlock(std::int32_t channel)
{
    TDriverInitBlock block{};
    block[KV_INIT_MULTI_CARD_CHANNEL] = channel;
    return block;
}
