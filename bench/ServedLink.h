#pragma once

#include "module/ModuleExchange.h"
#include "sim/SerialServer.h"
#include "sim/SimulatedBus.h"
#include "sim/UdpServer.h"
#include "tests/support/TestDriverFolder.h"

#include <cstdint>
#include <memory>
#include <string>

// A simulated KV-430 served over one transport, and a link opened to it through the kind's real
// driver library; the link is closed and the simulator stopped with the object.
class ServedLink {
public:
    enum class TTransport { Vexlink2OverPty, ModbusRtuOverPty, LanConverterOverUdp };

    static constexpr std::uint8_t ModuleAddress = 1;

    explicit ServedLink(TTransport transport);
    ~ServedLink();
    ServedLink(const ServedLink &) = delete;
    ServedLink &operator=(const ServedLink &) = delete;

    // Empty when the link is open.
    const std::string &Error() const { return error_; }
    TModuleTarget Target() const { return {kind_, handle_, ModuleAddress}; }

private:
    kvsim::SimulatedBus bus_;
    std::unique_ptr<kvsim::test::TestDriverFolder> folder_;
    std::unique_ptr<kvsim::SerialServer> serial_;
    std::unique_ptr<kvsim::UdpServer> udp_;
    std::uint8_t kind_ = 0;
    std::int32_t handle_ = 0;
    std::string error_;
};
