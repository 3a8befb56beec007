#pragma once

#include "drivers/transport/Link.h"
#include "drivers/transport/UdpEndpoint.h"

#include <cstdint>
#include <memory>

// Vexlink-2 frames in datagrams to the LAN converter (kind 4). The reply timeout is the UDP
// timeout of the Init block; SetConfig's speed and timeout belong to the converter's bus side.
class LanLink final : public Link {
public:
    LanLink(std::unique_ptr<UdpEndpoint> endpoint, int timeoutMs, std::uint16_t firstSequence);
    std::int32_t Configure(const LinkSettings &settings) override;
    std::int32_t Exchange(const KvMessage &request, KvMessage &reply) override;

private:
    std::unique_ptr<UdpEndpoint> endpoint_;
    int timeoutMs_;
    std::uint16_t sequence_;
};
