#pragma once

#include "drivers/transport/Deadline.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <sys/socket.h>
#include <vector>

// A UDP socket that talks to one peer (the LAN converter) without connecting: datagrams from
// any other address or port are read and dropped. Every operation returns a driver code.
// An exchange costs two system calls: the send, and a receive that blocks with the socket's
// own timeout; only a datagram that does not count makes the rest of the wait a poll.
class UdpEndpoint {
public:
    // ipVersion 4 or 6; the address must be a numeric literal of that version.
    static std::int32_t Open(const std::string &address, std::uint16_t port, int ipVersion,
                             std::unique_ptr<UdpEndpoint> &endpoint);
    ~UdpEndpoint();
    UdpEndpoint(const UdpEndpoint &) = delete;
    UdpEndpoint &operator=(const UdpEndpoint &) = delete;

    std::int32_t Send(std::span<const std::uint8_t> datagram);
    // The next datagram from the peer (Ok), or Timeout once the deadline passes.
    std::int32_t Receive(std::vector<std::uint8_t> &datagram, const Deadline &deadline);

private:
    UdpEndpoint(int descriptor, const sockaddr_storage &peer, socklen_t peerLength)
        : descriptor_(descriptor), peer_(peer), peerLength_(peerLength)
    {
    }
    // Makes a blocking receive give up after the time; false when the socket refuses it.
    bool SetReceiveTimeout(int ms);
    bool IsPeer(const sockaddr_storage &source) const;

    int descriptor_;
    sockaddr_storage peer_;
    socklen_t peerLength_;
    int receiveTimeoutMs_ = 0; // set on the socket; 0 = none yet
};
