#pragma once

#include "drivers/protocol/ModbusRtuFrame.h"
#include "drivers/transport/Link.h"
#include "drivers/transport/MemoryAddressEcho.h"
#include "drivers/transport/SerialPort.h"

#include <chrono>
#include <cstddef>
#include <memory>

struct ProbeListening;

// Modbus RTU function 69 over a serial device (kind 5).
class ModbusSerialLink final : public Link {
public:
    explicit ModbusSerialLink(std::unique_ptr<SerialPort> port);
    std::int32_t Configure(const LinkSettings &settings) override;
    std::int32_t Exchange(const KvMessage &request, KvMessage &reply) override;

private:
    // Whether the line shows the driver what it sends (a two-wire RS-485 adapter).
    enum class LineEcho { Unknown, Present, Absent };

    // Flushes first unless it listens for the echo probe; ends by the hold at the latest.
    std::int32_t AwaitSilence(const Deadline &hold, ProbeListening *listening);
    std::int32_t Accept(const KvMessage &request, const KvMessage &answer, KvMessage &reply);

    std::unique_ptr<SerialPort> port_;
    ModbusRtu::Receiver receiver_;
    int timeoutMs_ = LinkSettings{}.TimeoutMs;
    // When the line last carried a byte, for the silent interval before a request.
    std::chrono::steady_clock::time_point lastTraffic_{};
    // Learnt anew when the line's speed or parity changes.
    LineEcho echo_ = LineEcho::Unknown;
    MemoryAddressEcho memoryEcho_;
};

// The silent interval of 3.5 characters that separates RTU frames (1.75 ms above 19200 Bd).
std::chrono::microseconds SilentInterval(const SerialSettings &settings);
