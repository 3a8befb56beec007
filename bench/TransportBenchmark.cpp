// Exchanges per second through each transport, from ModuleRequest through the real driver
// library to the simulated module, beside the floor of the medium: a bare echo over the same
// kind of pseudo-terminal and a bare UDP round trip on loopback.

#include "bench/BareEcho.h"
#include "bench/ServedLink.h"
#include "module/ModuleExchange.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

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

template <typename Echo, typename... Arguments>
void EchoFloor(benchmark::State &state, Arguments... arguments)
{
    Echo echo(arguments...);
    if (!echo.Valid()) {
        state.SkipWithError("no echo");
        return;
    }
    for (auto _ : state) {
        if (!echo.Exchange()) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    CountExchanges(state);
}

// A frame out and a frame back over a pseudo-terminal, echoed by a process at the master side.
void BM_PtyEchoFloor(benchmark::State &state)
{
    EchoFloor<BarePtyEcho>(state, SerialFrameBytes, std::chrono::microseconds(0));
}

// A 13-byte datagram out and back on loopback, echoed by a process.
void BM_UdpRoundTripFloor(benchmark::State &state)
{
    EchoFloor<BareUdpRoundTrip>(state, 2 + FrameBytes);
}

BENCHMARK(BM_Vexlink2OverPty)->UseRealTime();
BENCHMARK(BM_ModbusRtuOverPty)->UseRealTime();
BENCHMARK(BM_PtyEchoFloor)->UseRealTime();
BENCHMARK(BM_LanConverterOverUdp)->UseRealTime();
BENCHMARK(BM_UdpRoundTripFloor)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
