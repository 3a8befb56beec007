/*
 * Carries the samples of the bus processes to the HTTP page. For each bus the order is OpenFor,
 * then Started with the descriptor it gave, and Ended when the process is over. Receive has to be
 * called regularly to empty the sockets, while Page runs on the server's thread, so Mutex guards
 * the maps they share.
 */
#include "gate/MetricsHub.h"

#include "gate/Metrics.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Far more than the samples of a bus of 256 modules.
constexpr std::size_t LargestSamples = 256 * 1024;
// Out of the way of the descriptors a process starts with.
constexpr int LowestHandedOver = 10;
} // namespace

TMetricsHub::TMetricsHub(const TListenAddress &address, std::function<std::uint64_t()> connects)
    : Connects(std::move(connects)), Buffer(LargestSamples), Server(address, [this] { return Page(); })
{
}

TMetricsHub::~TMetricsHub()
{
    for (const auto &[bus, fd] : Sockets)
        close(fd);
}

int TMetricsHub::OpenFor(const std::string &bus)
{
    int ends[2];
    // A packet socket: a bus's samples arrive whole or not at all.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0)
        return -1;
    // The copy gets the lowest free descriptor from 10 up; the original is closed at once, whether
    // or not the copy succeeded.
    const int busEnd = fcntl(ends[1], F_DUPFD_CLOEXEC, LowestHandedOver);
    close(ends[1]);
    if (busEnd < 0) {
        close(ends[0]);
        return -1;
    }
    const std::lock_guard lock(Mutex);
    // A bus opened again without Ended would otherwise leak its earlier socket.
    if (const auto old = Sockets.find(bus); old != Sockets.end())
        close(old->second);
    Sockets[bus] = ends[0];
    return busEnd;
}

void TMetricsHub::Started(const std::string &bus, int busEnd, bool running)
{
    if (busEnd >= 0)
        close(busEnd);
    const std::lock_guard lock(Mutex);
    Running[bus] = running;
}

void TMetricsHub::Ended(const std::string &bus)
{
    const std::lock_guard lock(Mutex);
    Running[bus] = false;
    Samples.erase(bus);
    if (const auto socket = Sockets.find(bus); socket != Sockets.end()) {
        close(socket->second);
        Sockets.erase(socket);
    }
}

void TMetricsHub::Receive()
{
    const std::lock_guard lock(Mutex);
    for (const auto &[bus, fd] : Sockets) {
        ssize_t size = 0;
        // With MSG_TRUNC recv returns a packet's full length even if it exceeds the buffer, so an
        // oversized one is recognized and dropped, and the previous samples stay. The loop runs
        // until the socket is empty, so the newest packet wins.
        while ((size = recv(fd, Buffer.data(), Buffer.size(), MSG_DONTWAIT | MSG_TRUNC)) > 0)
            if (static_cast<std::size_t>(size) <= Buffer.size())
                Samples[bus].assign(Buffer.data(), static_cast<std::size_t>(size));
    }
}

std::string TMetricsHub::Page()
{
    TGatewayMetrics gateway;
    // Asked before the lock is taken, so the callback does not run under Mutex.
    gateway.Connects = Connects();
    const std::lock_guard lock(Mutex);
    gateway.Running = Running;
    return MetricsPage(gateway, Samples);
}
