#pragma once

#include "tests/support/TestDriverFolder.h"

#include "sim/PseudoTerminal.h"
#include "sim/SerialServer.h"
#include "sim/SimulatedBus.h"
#include "sim/UdpServer.h"

#include <cstdint>
#include <memory>
#include <optional>

// A simulated bus served the way one interface kind reaches it: a pseudo-terminal mapped to
// COM1 beside a copy of the kind's real driver library (kinds 0 and 5), or a UDP socket on
// 127.0.0.1 (kind 4).
class ServedBus {
public:
    static constexpr int ComPort = 1;

    ServedBus(std::uint8_t kind, kvsim::SimulatedBus &bus);
    ~ServedBus();
    ServedBus(const ServedBus &) = delete;
    ServedBus &operator=(const ServedBus &) = delete;

    // The ephemeral port of the LAN converter.
    std::uint16_t UdpPort() const;
    // The line as the driver set it up; empty once the simulator is gone or for UDP.
    std::optional<kvsim::LineFormat> Line() const;
    // The simulator goes away: the pseudo-terminal is closed, or the UDP socket.
    void Vanish();

private:
    kvsim::test::TestDriverFolder folder_;
    kvsim::PseudoTerminal *terminal_ = nullptr; // owned by serial_
    std::unique_ptr<kvsim::SerialServer> serial_;
    std::unique_ptr<kvsim::UdpServer> udp_;
};
