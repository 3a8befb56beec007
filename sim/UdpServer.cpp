/*
 * Answers LAN datagrams on a loopback UDP socket from a single thread. Open checks the address,
 * binds the socket and hands it to the constructor, which starts Run; Run receives one datagram at
 * a time and passes it to Serve, which asks the bus for the answer, applies the faults drawn for
 * that request and sends the result. Stop sets a flag and then interrupts both places where the
 * thread can block, the receive and the wake pipe. The socket descriptor is shared between the two
 * threads, so closing it in Serve and shutting it down in Stop happen under one mutex.
 */
#include "sim/UdpServer.h"

#include "drivers/protocol/LanDatagram.h"
#include "drivers/protocol/RefusalOnWire.h"
#include "drivers/protocol/Vexlink2Frame.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace kvsim {

namespace {

constexpr std::array<std::uint8_t, 5> NoiseDatagram{0x00, 0xFF, 0x55, 0xAA, 0x02};

} // namespace

std::unique_ptr<UdpServer> UdpServer::Open(SimulatedBus &bus, const Options &options, std::string &error)
{
    sockaddr_storage address{};
    socklen_t length = 0;
    auto *v4 = reinterpret_cast<sockaddr_in *>(&address);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&address);
    if (::inet_pton(AF_INET, options.Host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(options.Port);
        length = sizeof(sockaddr_in);
    } else if (::inet_pton(AF_INET6, options.Host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(options.Port);
        length = sizeof(sockaddr_in6);
    } else {
        error = "not a numeric IP address: " + options.Host;
        return nullptr;
    }
    // A simulated module has no business on a real network.
    const bool loopback = address.ss_family == AF_INET ? (ntohl(v4->sin_addr.s_addr) >> 24) == IN_LOOPBACKNET
                                                       : IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
    if (!loopback) {
        error = "not a loopback address: " + options.Host;
        return nullptr;
    }
    const int socket = ::socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // getsockname overwrites the address with the one really bound, so a requested port 0 is
    // replaced by the port the kernel chose.
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        // The message is built before close, which could change errno.
        error = "cannot bind UDP " + options.Host + " port " + std::to_string(options.Port) + ": " +
                std::strerror(errno);
        if (socket >= 0)
            ::close(socket);
        return nullptr;
    }
    const std::uint16_t port = ntohs(address.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
    return std::unique_ptr<UdpServer>(new UdpServer(bus, socket, port, options));
}

// The thread starts in the initializer list; thread_ is declared last, so the flag, mutex and pipe
// that Run uses exist by then.
UdpServer::UdpServer(SimulatedBus &bus, int socket, std::uint16_t port, const Options &options)
    : bus_(bus), socket_(socket), port_(port), options_(options), thread_([this] { Run(); })
{
}

UdpServer::~UdpServer()
{
    Stop();
    // The thread has been joined, so socket_ is read without the mutex; it is -1 after a vanish
    // fault.
    if (socket_ >= 0)
        ::close(socket_);
}

void UdpServer::Stop()
{
    // Set before the wake-up and the shutdown, so that a thread released by either one sees it.
    stopping_ = true;
    wake_.Wake();
    {
        // A blocked receive returns once the socket is shut down, even though it is not connected.
        const std::lock_guard lock(socketMutex_);
        if (socket_ >= 0)
            ::shutdown(socket_, SHUT_RDWR);
    }
    if (thread_.joinable())
        thread_.join();
}

void UdpServer::Run()
{
    // Exact sleeps cost the fast path a little; only the wire time needs them.
    if (options_.EmulateWireTime)
        WakePipe::MakeSleepsExact();
    std::vector<std::uint8_t> buffer(2048);
    while (!stopping_) {
        // Only this thread closes the socket (a vanish fault); then it waits to be stopped.
        if (socket_ < 0) {
            wake_.Wait();
            return;
        }
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        const ssize_t received = ::recvfrom(socket_, buffer.data(), buffer.size(), 0,
                                            reinterpret_cast<sockaddr *>(&peer), &peerLength);
        // Tested before the result, because a receive ended by shutdown need not report an error.
        if (stopping_)
            return;
        if (received < 0)
            continue;
        Serve({buffer.begin(), buffer.begin() + received}, &peer, peerLength,
              std::chrono::steady_clock::now());
    }
}

void UdpServer::Serve(const std::vector<std::uint8_t> &datagram, const void *peer, unsigned peerLength,
                      std::chrono::steady_clock::time_point arrived)
{
    const auto request = LanDatagram::Decode(datagram);
    if (!request || request->IsReply || request->IsRefusal)
        return;
    // The faults are drawn before the bus is asked: a vanished or unanswered request never reaches
    // the modules.
    const ExchangeFaults faults = bus_.Faults().Next(request->Message);
    if (faults.Vanish) {
        // The descriptor becomes -1 under the lock, so Stop cannot shut down a number that has
        // since been given to another file.
        const std::lock_guard lock(socketMutex_);
        ::close(std::exchange(socket_, -1));
        return;
    }
    if (faults.NoReply)
        return;
    std::optional<ModuleAnswer> answer = bus_.Exchange(request->Message);
    if (!answer)
        return;
    if (faults.WrongAddress)
        ++answer->Reply.Address;
    const std::vector<std::uint8_t> encoded =
        answer->Refused == Refusal::None
            ? LanDatagram::EncodeReply(request->Sequence, answer->Reply)
            : LanDatagram::EncodeRefusal(request->Sequence, answer->Reply, Vexlink2ReasonOf(answer->Refused));
    std::vector<std::uint8_t> sent = encoded;
    if (faults.BadChecksum)
        sent.back() ^= 0xFF;
    // Counted from the arrival, so the time spent on the exchange is part of the delay and does
    // not add to it.
    auto replyAt = arrived + faults.Delay;
    // The converter forwards one Vexlink-2 frame each way over the serial bus.
    if (options_.EmulateWireTime)
        replyAt += WireTime(2 * Vexlink2::FrameSize, options_.BusLine);
    // True means that Stop woke the thread; the reply is then dropped.
    if (wake_.SleepUntil(replyAt))
        return;
    const auto send = [&](std::span<const std::uint8_t> bytes) {
        ::sendto(socket_, bytes.data(), bytes.size(), 0, static_cast<const sockaddr *>(peer), peerLength);
    };
    if (faults.StaleReply && !lastReply_.empty())
        send(lastReply_);
    if (faults.Noise)
        send(NoiseDatagram);
    send(sent);
    if (faults.DuplicateReply)
        send(sent);
    // Keeps the intact checksum even if the reply went out with a bad one; a changed address stays
    // in it.
    lastReply_ = encoded;
}

} // namespace kvsim
