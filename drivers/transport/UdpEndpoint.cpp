/*
 * Exchanges datagrams with one fixed peer over an unconnected UDP socket. Open turns the numeric
 * address into a socket address once, and the endpoint keeps it both as the target of Send and as
 * the filter that Receive applies to each sender. Receive loops until a datagram from that peer
 * arrives, the deadline passes or the socket fails. The timeout last set on the socket is
 * remembered between calls, so waits of the same length need no further system call to set it.
 */
#include "drivers/transport/UdpEndpoint.h"

#include "abi/DriverCode.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Larger than any datagram of the converter, so that an oversized one is seen as such.
constexpr std::size_t ReceiveBufferSize = 512;

} // namespace

std::int32_t UdpEndpoint::Open(const std::string &address, std::uint16_t port, int ipVersion,
                               std::unique_ptr<UdpEndpoint> &endpoint)
{
    if (ipVersion != 4 && ipVersion != 6)
        return DriverCode::InvalidParameter;
    if (port == 0)
        return DriverCode::InvalidParameter;

    // getaddrinfo also takes "192.168.1" and "0x7f.1"; a typo must not reach another host.
    in_addr full{};
    if (ipVersion == 4 && inet_pton(AF_INET, address.c_str(), &full) != 1)
        return DriverCode::InvalidIpAddress;

    addrinfo hints{};
    hints.ai_family = ipVersion == 6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (address.empty() || getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return DriverCode::InvalidIpAddress;
    // The address is copied out because freeaddrinfo releases the list it lies in;
    // sockaddr_storage has room for either family.
    sockaddr_storage peer{};
    const socklen_t peerLength = found->ai_addrlen;
    std::memcpy(&peer, found->ai_addr, peerLength);
    const int family = found->ai_family;
    freeaddrinfo(found);

    const int descriptor = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return DriverCode::NetworkError;
    // The caller's pointer changes only here, so a failed Open leaves an endpoint it already held
    // in place.
    endpoint.reset(new UdpEndpoint(descriptor, peer, peerLength));
    return DriverCode::Ok;
}

UdpEndpoint::~UdpEndpoint()
{
    ::close(descriptor_);
}

std::int32_t UdpEndpoint::Send(std::span<const std::uint8_t> datagram)
{
    for (;;) {
        const ssize_t sent = sendto(descriptor_, datagram.data(), datagram.size(), 0,
                                    reinterpret_cast<const sockaddr *>(&peer_), peerLength_);
        // A datagram goes out whole or not at all, so there is no remainder to send as there would
        // be on a stream; any other count is an error.
        if (sent == static_cast<ssize_t>(datagram.size()))
            return DriverCode::Ok;
        if (sent < 0 && errno == EINTR)
            continue;
        return DriverCode::NetworkError;
    }
}

std::int32_t UdpEndpoint::Receive(std::vector<std::uint8_t> &datagram, const Deadline &deadline)
{
    for (;;) {
        const int left = deadline.RemainingMs();
        // Leaving at 0 also matters for the test below: 0 would equal the initial
        // receiveTimeoutMs_, and a socket without a timeout blocks for good.
        if (left == 0)
            return DriverCode::Timeout;
        std::uint8_t buffer[ReceiveBufferSize];
        sockaddr_storage source{};
        socklen_t sourceLength = sizeof source;
        const auto receive = [&](int flags) {
            return recvfrom(descriptor_, buffer, sizeof buffer, flags, reinterpret_cast<sockaddr *>(&source),
                            &sourceLength);
        };
        ssize_t received = -1;
        // The first wait after a send has the whole reply timeout left, the socket's own.
        if (left == receiveTimeoutMs_ || (left > receiveTimeoutMs_ && SetReceiveTimeout(left))) {
            received = receive(0);
        } else {
            pollfd waiting{descriptor_, POLLIN, 0};
            const int ready = poll(&waiting, 1, left);
            if (ready < 0 && errno != EINTR)
                return DriverCode::NetworkError;
            if (ready == 0)
                return DriverCode::Timeout;
            // poll can report a datagram that the kernel then discards, for instance over a bad
            // checksum; without MSG_DONTWAIT the read could then block for the socket's longer
            // timeout.
            if (ready > 0)
                received = receive(MSG_DONTWAIT);
        }
        // An empty datagram from the peer counts too and gives Ok with an empty vector.
        if (received >= 0 && IsPeer(source)) {
            datagram.assign(buffer, buffer + received);
            return DriverCode::Ok;
        }
        // Errors queued by ICMP for earlier datagrams say nothing about this exchange.
        if (received < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR &&
            errno != ECONNREFUSED)
            return DriverCode::NetworkError;
        // A stream of foreign datagrams must not keep the wait going.
        if (deadline.Expired())
            return DriverCode::Timeout;
    }
}

bool UdpEndpoint::SetReceiveTimeout(int ms)
{
    // 1500 ms becomes 1 s and 500000 µs.
    const timeval timeout{ms / 1000, (ms % 1000) * 1000};
    if (setsockopt(descriptor_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0)
        return false;
    receiveTimeoutMs_ = ms;
    return true;
}

bool UdpEndpoint::IsPeer(const sockaddr_storage &source) const
{
    if (source.ss_family != peer_.ss_family)
        return false;
    if (source.ss_family == AF_INET) {
        const auto &from = reinterpret_cast<const sockaddr_in &>(source);
        const auto &peer = reinterpret_cast<const sockaddr_in &>(peer_);
        return from.sin_port == peer.sin_port && from.sin_addr.s_addr == peer.sin_addr.s_addr;
    }
    // Fields are compared one by one, since flow information may differ between datagrams of the
    // same peer. A peer scope of 0 means none was given, so any interface matches.
    const auto &from = reinterpret_cast<const sockaddr_in6 &>(source);
    const auto &peer = reinterpret_cast<const sockaddr_in6 &>(peer_);
    return from.sin6_port == peer.sin6_port &&
           std::memcmp(&from.sin6_addr, &peer.sin6_addr, sizeof peer.sin6_addr) == 0 &&
           (peer.sin6_scope_id == 0 || from.sin6_scope_id == peer.sin6_scope_id);
}
