#pragma once

#include "sim/LineFormat.h"
#include "sim/SimulatedBus.h"
#include "sim/WakePipe.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kvsim {

// Plays the LAN converter: serves a bus over UDP in a thread of its own, which blocks in its
// receive: one system call to take a request and one to answer it.
class UdpServer {
public:
    struct Options {
        std::string Host = "127.0.0.1"; // a numeric IPv4 or IPv6 loopback address
        std::uint16_t Port = 0;         // 0 = any free port
        bool EmulateWireTime = false;
        LineFormat BusLine; // the converter's serial side, for the wire time
    };

    // Null with a message for an address that is not loopback or a socket that cannot be bound.
    static std::unique_ptr<UdpServer> Open(SimulatedBus &bus, const Options &options, std::string &error);
    ~UdpServer();
    UdpServer(const UdpServer &) = delete;
    UdpServer &operator=(const UdpServer &) = delete;

    std::uint16_t Port() const { return port_; }
    void Stop();

private:
    UdpServer(SimulatedBus &bus, int socket, std::uint16_t port, const Options &options);
    void Run();
    // arrived: when the request came in, where the converter's time on the serial bus began.
    void Serve(const std::vector<std::uint8_t> &datagram, const void *peer, unsigned peerLength,
               std::chrono::steady_clock::time_point arrived);

    SimulatedBus &bus_;
    int socket_ = -1;
    std::uint16_t port_ = 0;
    Options options_;
    std::vector<std::uint8_t> lastReply_;
    std::atomic<bool> stopping_{false};
    // Stop() shuts down the socket that a vanish fault closes.
    std::mutex socketMutex_;
    WakePipe wake_;
    std::thread thread_;
};

} // namespace kvsim
