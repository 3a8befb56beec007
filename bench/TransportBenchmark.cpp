// Exchanges per second through each transport, from ModuleRequest through the real driver
// library to the simulated module, beside the floor of the medium: a bare echo over the same
// kind of pseudo-terminal and a bare UDP round trip on loopback.

#include "bench/ServedLink.h"
#include "module/ModuleExchange.h"
#include "sim/PseudoTerminal.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace kvsim;
using TTransport = ServedLink::TTransport;

constexpr std::size_t FrameBytes = 11;       // a Vexlink-2 frame inside a LAN datagram
constexpr std::size_t SerialFrameBytes = 12; // a Vexlink-2 frame on a serial line

void CountExchanges(benchmark::State &state)
{
    state.counters["exchanges/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void Exchange(benchmark::State &state, TTransport transport)
{
    const ServedLink link(transport);
    if (!link.Error().empty()) {
        state.SkipWithError(link.Error().c_str());
        return;
    }
    for (auto _ : state) {
        if (RequestModule(link.Target(), 0, 0).ErrorCode != 0) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    CountExchanges(state);
}

void BM_Vexlink2OverPty(benchmark::State &state)
{
    Exchange(state, TTransport::Vexlink2OverPty);
}
void BM_ModbusRtuOverPty(benchmark::State &state)
{
    Exchange(state, TTransport::ModbusRtuOverPty);
}
void BM_LanConverterOverUdp(benchmark::State &state)
{
    Exchange(state, TTransport::LanConverterOverUdp);
}

bool ReadExactly(int fd, std::uint8_t *bytes, std::size_t count)
{
    std::size_t got = 0;
    while (got < count) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 1000) <= 0)
            return false;
        const ssize_t n = ::read(fd, bytes + got, count - got);
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// A frame out and a frame back over a pseudo-terminal, echoed by a thread at the master side.
void BM_PtyEchoFloor(benchmark::State &state)
{
    std::string error;
    auto terminal = PseudoTerminal::Open(error);
    if (!terminal) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int line = ::open(terminal->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    ::tcgetattr(line, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(line, TCSANOW, &raw);
    std::atomic<bool> running = true;
    std::thread echo([&] {
        std::array<std::uint8_t, SerialFrameBytes> frame{};
        while (running && ReadExactly(terminal->MasterFd(), frame.data(), frame.size()))
            [[maybe_unused]] const ssize_t written =
                ::write(terminal->MasterFd(), frame.data(), frame.size());
    });
    std::array<std::uint8_t, SerialFrameBytes> frame{0xA5};
    for (auto _ : state) {
        if (::write(line, frame.data(), frame.size()) != ssize_t(frame.size()) ||
            !ReadExactly(line, frame.data(), frame.size())) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    running = false;
    ::close(line);
    echo.join();
    CountExchanges(state);
}

// A 13-byte datagram out and back on loopback, echoed by a thread.
void BM_UdpRoundTripFloor(benchmark::State &state)
{
    const int server = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int client = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(server, reinterpret_cast<sockaddr *>(&address), length);
    ::getsockname(server, reinterpret_cast<sockaddr *>(&address), &length);
    std::atomic<bool> running = true;
    std::thread echo([&] {
        std::array<std::uint8_t, 64> datagram{};
        while (running) {
            pollfd ready{server, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            sockaddr_storage peer{};
            socklen_t peerLength = sizeof peer;
            const ssize_t n = ::recvfrom(server, datagram.data(), datagram.size(), 0,
                                         reinterpret_cast<sockaddr *>(&peer), &peerLength);
            if (n > 0)
                ::sendto(server, datagram.data(), std::size_t(n), 0, reinterpret_cast<sockaddr *>(&peer),
                         peerLength);
        }
    });
    std::array<std::uint8_t, 2 + FrameBytes> datagram{};
    for (auto _ : state) {
        ::sendto(client, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&address), length);
        pollfd ready{client, POLLIN, 0};
        if (::poll(&ready, 1, 1000) <= 0 || ::recv(client, datagram.data(), datagram.size(), 0) <= 0) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    running = false;
    echo.join();
    ::close(client);
    ::close(server);
    CountExchanges(state);
}

BENCHMARK(BM_Vexlink2OverPty)->UseRealTime();
BENCHMARK(BM_ModbusRtuOverPty)->UseRealTime();
BENCHMARK(BM_PtyEchoFloor)->UseRealTime();
BENCHMARK(BM_LanConverterOverUdp)->UseRealTime();
BENCHMARK(BM_UdpRoundTripFloor)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
