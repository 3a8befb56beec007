#pragma once

#include "drivers/protocol/LanDatagram.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Plays the LAN converter on loopback: a thread answers each request datagram with the
// datagrams that the answer function returns, each sent from the converter's socket or from a
// stranger's (another port of the same address).
class UdpPeer {
public:
    struct Answer {
        std::vector<std::uint8_t> Datagram;
        bool FromStranger = false;
    };
    using AnswerFunction = std::function<std::vector<Answer>(const LanDatagram::Decoded &request)>;

    // "127.0.0.1" or "::1"; Valid() is false when the system cannot bind it.
    explicit UdpPeer(const std::string &loopback);
    ~UdpPeer();
    UdpPeer(const UdpPeer &) = delete;
    UdpPeer &operator=(const UdpPeer &) = delete;

    bool Valid() const { return converter_ >= 0 && stranger_ >= 0; }
    std::uint16_t Port() const { return port_; }
    void Start(AnswerFunction answer);

private:
    void Run(const AnswerFunction &answer);

    int converter_ = -1;
    int stranger_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};
