/*
 * Answers UDP requests on loopback from a background thread, using replies that the test computes.
 * The constructor binds two sockets to ports the kernel picks, and Start launches the loop in Run.
 * Each datagram that decodes goes to the answer function, and its replies return to the sender
 * through one socket or the other. The destructor ends the loop through the shared stop flag.
 */
#include "UdpPeer.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Returns the descriptor, or -1 with port left unchanged when the socket cannot be created or
// bound.
int BoundSocket(const std::string &loopback, std::uint16_t &port)
{
    // Zeroed, so the port in it is 0 and bind picks a free one; getsockname then reads the chosen
    // port back into the same structure.
    sockaddr_storage address{};
    socklen_t length = 0;
    if (loopback.find(':') != std::string::npos) {
        auto &v6 = reinterpret_cast<sockaddr_in6 &>(address);
        v6.sin6_family = AF_INET6;
        inet_pton(AF_INET6, loopback.c_str(), &v6.sin6_addr);
        length = sizeof v6;
    } else {
        auto &v4 = reinterpret_cast<sockaddr_in &>(address);
        v4.sin_family = AF_INET;
        inet_pton(AF_INET, loopback.c_str(), &v4.sin_addr);
        length = sizeof v4;
    }
    const int descriptor = socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    if (bind(descriptor, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        getsockname(descriptor, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(descriptor);
        return -1;
    }
    port = ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 &>(address).sin6_port
                                               : reinterpret_cast<sockaddr_in &>(address).sin_port);
    return descriptor;
}

} // namespace

UdpPeer::UdpPeer(const std::string &loopback)
{
    std::uint16_t strangerPort = 0;
    converter_ = BoundSocket(loopback, port_);
    stranger_ = BoundSocket(loopback, strangerPort);
}

UdpPeer::~UdpPeer()
{
    // The order matters: set the flag, wait for the thread, then close the sockets that the thread
    // was using.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (converter_ >= 0)
        ::close(converter_);
    if (stranger_ >= 0)
        ::close(stranger_);
}

void UdpPeer::Start(AnswerFunction answer)
{
    // Call it once per object: assigning to a std::thread that is still joinable terminates the
    // program.
    thread_ = std::thread([this, answer = std::move(answer)] { Run(answer); });
}

void UdpPeer::Run(const AnswerFunction &answer)
{
    while (!stop_) {
        pollfd waiting{converter_, POLLIN, 0};
        // The 20 ms timeout bounds how long the loop takes to notice stop_ when no request
        // arrives.
        if (poll(&waiting, 1, 20) <= 0)
            continue;
        std::uint8_t buffer[512];
        sockaddr_storage driver{};
        socklen_t driverLength = sizeof driver;
        const ssize_t received = recvfrom(converter_, buffer, sizeof buffer, 0,
                                          reinterpret_cast<sockaddr *>(&driver), &driverLength);
        if (received <= 0)
            continue;
        const auto request = LanDatagram::Decode(std::span(buffer, static_cast<std::size_t>(received)));
        // A datagram that does not decode gets no reply, and the loop goes on.
        if (!request)
            continue;
        for (const auto &datagram : answer(*request))
            sendto(datagram.FromStranger ? stranger_ : converter_, datagram.Datagram.data(),
                   datagram.Datagram.size(), 0, reinterpret_cast<sockaddr *>(&driver), driverLength);
    }
}
