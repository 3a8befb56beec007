#pragma once

#include "drivers/protocol/Vexlink2Frame.h"
#include "drivers/transport/Link.h"
#include "drivers/transport/SerialPort.h"

#include <memory>
#include <vector>

// Vexlink-2 frames over a serial device (kinds 0, 1, 2, 3 and 6).
class Vexlink2SerialLink final : public Link {
public:
    // Requests are numbered on from firstSequence.
    explicit Vexlink2SerialLink(std::unique_ptr<SerialPort> port, std::uint8_t firstSequence = 0);
    std::int32_t Configure(const LinkSettings &settings) override;
    std::int32_t Exchange(const KvMessage &request, KvMessage &reply) override;

private:
    std::unique_ptr<SerialPort> port_;
    Vexlink2::Receiver receiver_;
    // What one read brought, kept between exchanges so that an exchange allocates nothing for it.
    std::vector<std::uint8_t> received_;
    int timeoutMs_ = LinkSettings{}.TimeoutMs;
    // The sequence number of the last request; a reply carries that of the request it answers.
    std::uint8_t sequence_;
};
