#pragma once

#include "tests/support/TestDriverFolder.h"

#include "link/LinkBinding.h"
#include "sim/SerialServer.h"
#include "sim/SimulatedBus.h"
#include "sim/UdpServer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace kvsim::test {

// The ways a driver reaches the simulated module.
enum class Wire { Vexlink2Pty, ModbusPty, UdpIpv4, UdpIpv6 };

std::ostream &operator<<(std::ostream &out, Wire wire);
bool IsSerial(Wire wire);

// Copies the real driver library of a wire's kind into a folder of its own, points its mapping
// file at the module's pseudo-terminal, and opens the link through the tool's link layer.
class SimulatedLink {
public:
    struct Reply {
        std::uint8_t Error = 0;
        std::uint8_t Status = 0;
        std::array<std::uint8_t, 4> Data{};
    };

    // Reply timeout of an exchange that should succeed: it costs nothing unless the module is
    // slow to answer, so it is generous.
    static constexpr std::int32_t TimeoutMs = 500;
    // Enough for a module that does not answer at all: a case that must fail waits this long.
    static constexpr std::int32_t FailingTimeoutMs = 100;

    SimulatedLink(Wire wire, SimulatedBus &bus, SerialServer::Options serialOptions = {},
                  std::int32_t timeoutMs = TimeoutMs);
    ~SimulatedLink();
    SimulatedLink(const SimulatedLink &) = delete;
    SimulatedLink &operator=(const SimulatedLink &) = delete;

    // Codes of LinkOpen and LinkSetConfig; 0 when the link is ready.
    std::int32_t OpenCode() const { return openCode_; }
    std::uint8_t Kind() const { return kind_; }
    Reply Request(std::uint8_t address, std::uint8_t command, std::uint8_t parameter,
                  std::array<std::uint8_t, 4> data = {});
    std::string ErrorText(std::int32_t code) const;
    // Sets the speed the driver puts on the line (serial wires).
    std::int32_t SetSpeed(std::int32_t baud);

private:
    std::uint8_t kind_ = 0;
    std::int32_t timeoutMs_;
    TestDriverFolder folder_;
    std::unique_ptr<SerialServer> serial_;
    std::unique_ptr<UdpServer> udp_;
    std::string ipText_;
    std::int32_t handle_ = 0;
    std::int32_t openCode_ = -1;
};

} // namespace kvsim::test
