#pragma once

#include "drivers/protocol/KvMessage.h"
#include "drivers/protocol/Vexlink2Frame.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

// A pseudo-terminal whose master side plays the module: a thread hands every chunk that the
// driver writes to the responder and writes back what it returns.
class PtyPeer {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Responder = std::function<Bytes(std::span<const std::uint8_t> received)>;

    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer &) = delete;
    PtyPeer &operator=(const PtyPeer &) = delete;

    const std::string &DevicePath() const { return devicePath_; }
    void Start(Responder responder);
    // Writes bytes as the module would, outside any exchange, and waits (bounded) until the
    // driver's side could read them.
    void InjectFromModule(const Bytes &bytes);
    // From now on the line carries this byte every interval, besides any answer, as a line that
    // never falls silent; for two minutes at most.
    void Babble(std::uint8_t byte, std::chrono::microseconds every);
    // Hangs the line up, as an unplugged device does.
    void CloseMaster();
    // The speed the driver set on the line, as the module's side reads it.
    unsigned LineSpeed() const;

private:
    void Run(Responder responder);

    int master_ = -1;
    int slave_ = -1;
    std::string devicePath_;
    std::thread thread_;
    std::thread babbler_;
    std::atomic<bool> stop_{false};
};

// Answers each Vexlink-2 request frame with the bytes the answer function returns for it.
PtyPeer::Responder
Vexlink2Responder(std::function<PtyPeer::Bytes(const Vexlink2::DecodedFrame &request)> answer);
// Answers each Modbus RTU frame with the bytes the answer function returns for its message.
PtyPeer::Responder ModbusResponder(std::function<PtyPeer::Bytes(const KvMessage &request)> answer);

template <typename Frame> PtyPeer::Bytes BytesOf(const Frame &frame)
{
    return PtyPeer::Bytes(frame.begin(), frame.end());
}
