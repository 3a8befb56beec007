// Exchanges per second through each transport, from ModuleRequest through the real driver
// library to the simulated module, beside the floor of the medium: a bare echo over the same
// kind of pseudo-terminal and a bare UDP round trip on loopback.

#include "link/LinkBinding.h"
#include "module/DriverInitBlock.h"
#include "module/ModuleExchange.h"
#include "sim/PseudoTerminal.h"
#include "sim/SerialServer.h"
#include "sim/SimulatedBus.h"
#include "sim/UdpServer.h"
#include "tests/support/TestDriverFolder.h"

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
using kvsim::test::TestDriverFolder;

constexpr std::uint8_t ModuleAddress = 1;
constexpr std::int32_t Baud = 115200;
constexpr std::int32_t TimeoutMs = 500;
constexpr std::size_t FrameBytes = 11; // a Vexlink-2 frame

void CountExchanges(benchmark::State &state)
{
    state.counters["exchanges/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void Exchange(benchmark::State &state, std::uint8_t kind, std::int32_t handle)
{
    for (auto _ : state) {
        if (RequestModule({kind, handle, ModuleAddress}, 0, 0).ErrorCode != 0) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    CountExchanges(state);
}

void SerialTransport(benchmark::State &state, bool modbus)
{
    SimulatedBus bus;
    bus.Add(std::make_unique<SimulatedModule>(ModuleModel::KV430, ModuleAddress));
    std::string error;
    auto terminal = PseudoTerminal::Open(error);
    if (!terminal) {
        state.SkipWithError(error.c_str());
        return;
    }
    TestDriverFolder folder(modbus ? "libkmcom310.so" : "libkcom310.so");
    folder.MapComPort(1, terminal->SlavePath());
    SerialServer server(bus, std::move(terminal), modbus ? MakeModbusFraming() : MakeVexlink2Framing(), {});
    const std::uint8_t kind = modbus ? ikModbusCom : ikComPort;
    std::int32_t handle = 0;
    if (LinkOpen(kind, handle, ComPortInitBlock(1)) != 0 || LinkSetConfig(kind, handle, Baud, TimeoutMs, 1, 0) != 0) {
        state.SkipWithError("link not opened");
        return;
    }
    Exchange(state, kind, handle);
    LinkClose(kind, handle);
}

void BM_Vexlink2OverPty(benchmark::State &state)
{
    SerialTransport(state, false);
}
void BM_ModbusRtuOverPty(benchmark::State &state)
{
    SerialTransport(state, true);
}

void BM_LanConverterOverUdp(benchmark::State &state)
{
    SimulatedBus bus;
    bus.Add(std::make_unique<SimulatedModule>(ModuleModel::KV430, ModuleAddress));
    std::string error;
    auto server = UdpServer::Open(bus, {}, error);
    if (!server) {
        state.SkipWithError(error.c_str());
        return;
    }
    TestDriverFolder folder("libklx3310.so");
    const std::string ip = "127.0.0.1";
    std::int32_t handle = 0;
    if (LinkOpen(ikLanConverter, handle, LanInitBlock(ip, server->Port(), TimeoutMs, 4)) != 0) {
        state.SkipWithError("link not opened");
        return;
    }
    Exchange(state, ikLanConverter, handle);
    LinkClose(ikLanConverter, handle);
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
        std::array<std::uint8_t, FrameBytes> frame{};
        while (running && ReadExactly(terminal->MasterFd(), frame.data(), frame.size()))
            [[maybe_unused]] const ssize_t written =
                ::write(terminal->MasterFd(), frame.data(), frame.size());
    });
    std::array<std::uint8_t, FrameBytes> frame{0xA5};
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
