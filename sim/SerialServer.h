#pragma once

#include "sim/PseudoTerminal.h"
#include "sim/SerialFraming.h"
#include "sim/SimulatedBus.h"
#include "sim/WakePipe.h"

#include <memory>
#include <thread>

namespace kvsim {

// Serves a bus over a pseudo-terminal in a thread of its own.
class SerialServer {
public:
    struct Options {
        bool EmulateWireTime = false; // at the speed the driver set on the line
    };

    SerialServer(SimulatedBus &bus, std::unique_ptr<PseudoTerminal> terminal,
                 std::unique_ptr<SerialFraming> framing, Options options);
    ~SerialServer();
    SerialServer(const SerialServer &) = delete;
    SerialServer &operator=(const SerialServer &) = delete;

    const std::string &SlavePath() const { return slavePath_; }
    void Stop();

private:
    void Run();
    void Serve(const SerialRequest &request);
    void Send(const std::vector<std::uint8_t> &bytes);

    SimulatedBus &bus_;
    std::unique_ptr<PseudoTerminal> terminal_;
    std::unique_ptr<SerialFraming> framing_;
    Options options_;
    std::string slavePath_;
    WakePipe wake_;
    std::thread thread_;
};

} // namespace kvsim
