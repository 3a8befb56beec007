#pragma once

#include "sim/PseudoTerminal.h"
#include "sim/SerialFraming.h"
#include "sim/SimulatedBus.h"
#include "sim/WakePipe.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace kvsim {

// Serves a bus over a pseudo-terminal in a thread of its own. The thread blocks in its read of
// the line, one system call to take a request and one to answer it.
class SerialServer {
public:
    struct Options {
        bool EmulateWireTime = false; // at the speed the driver set on the line
        // Modbus RTU: with the wire time, a reply waits for the 3.5 characters of silence by
        // which a slave sees that the request has ended.
        bool SilentIntervalBeforeReply = false;
    };

    SerialServer(SimulatedBus &bus, std::unique_ptr<PseudoTerminal> terminal,
                 std::unique_ptr<SerialFraming> framing, Options options);
    ~SerialServer();
    SerialServer(const SerialServer &) = delete;
    SerialServer &operator=(const SerialServer &) = delete;

    const std::string &SlavePath() const { return slavePath_; }
    void Stop();

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    void Run();
    // requestStart: when the first bytes of the request came in, where its time on the wire began.
    void Serve(const SerialRequest &request, TimePoint requestStart);
    void Send(const std::vector<std::uint8_t> &bytes);

    SimulatedBus &bus_;
    std::unique_ptr<PseudoTerminal> terminal_;
    std::unique_ptr<SerialFraming> framing_;
    Options options_;
    std::string slavePath_;
    std::atomic<bool> stopping_{false};
    // Stop() wakes the reader through the terminal that a vanish fault closes.
    std::mutex terminalMutex_;
    WakePipe wake_;
    std::thread thread_;
};

} // namespace kvsim
