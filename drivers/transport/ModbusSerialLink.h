#pragma once

#include "drivers/protocol/ModbusRtuFrame.h"
#include "drivers/transport/Link.h"
#include "drivers/transport/SerialPort.h"

#include <chrono>
#include <memory>
#include <optional>

class ProbeWatch;

// Modbus RTU function 69 over a serial device (kind 5).
class ModbusSerialLink final : public Link {
public:
    explicit ModbusSerialLink(std::unique_ptr<SerialPort> port);
    std::int32_t Configure(const LinkSettings &settings) override;
    std::int32_t Exchange(const KvMessage &request, KvMessage &reply) override;

private:
    // Flushes first unless it watches for the echo probe.
    std::int32_t AwaitSilence(ProbeWatch *watch);

    std::unique_ptr<SerialPort> port_;
    ModbusRtu::Receiver receiver_;
    int timeoutMs_ = LinkSettings{}.TimeoutMs;
    // When the line last carried a byte, for the silent interval before a request.
    std::chrono::steady_clock::time_point lastTraffic_{};
    // Whether the line shows the driver what it sends (a two-wire RS-485 adapter); learnt anew
    // after the line is set up.
    std::optional<bool> echoes_;
};

// The silent interval of 3.5 characters that separates RTU frames (1.75 ms above 19200 Bd).
std::chrono::microseconds SilentInterval(const SerialSettings &settings);
