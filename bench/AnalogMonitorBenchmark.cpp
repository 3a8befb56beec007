// One tick of the analog input monitor (eight inputs, ranges known) against the eight value
// exchanges it is made of, through the real driver library to the simulated module: what the
// tick adds to the link is its decoding, the driver's text after every exchange and the value
// texts.

#include "bench/ServedLink.h"

#include "core/TData.h"
#include "link/ModuleCatalogue.h"
#include "module/AnalogMonitorTick.h"
#include "module/ModuleExchange.h"

#include <benchmark/benchmark.h>

namespace {

using Medium = ServedLink::TTransport;

// The data record as the connection dialog leaves it for the served link.
TData ConnectedData(const ServedLink &link)
{
    TData data{};
    SetDataDefaults(&data);
    const TModuleTarget target = link.Target();
    data.InterfaceKind = target.Kind;
    data.LinkHandle = target.Handle;
    data.ModuleAddress = target.Address;
    data.ModuleName = "KV-430   v.1.05";
    data.Connected = true;
    return data;
}

void MonitorTick(benchmark::State &state, Medium medium)
{
    ServedLink link(medium);
    if (!link.Error().empty()) {
        state.SkipWithError(link.Error().c_str());
        return;
    }
    TData data = ConnectedData(link);
    TAnalogMonitorState monitor;
    monitor.ModuleAddress = ServedLink::ModuleAddress;
    // The first tick also reads the ranges; the ones measured are those that follow.
    AnalogMonitorTick(&data, monitor, ',', {});
    for (auto _ : state) {
        const TAnalogTickResult result = AnalogMonitorTick(&data, monitor, ',', {});
        if (result.Outcome != TAnalogTickOutcome::Completed) {
            state.SkipWithError("tick failed");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void EightExchanges(benchmark::State &state, Medium medium)
{
    ServedLink link(medium);
    if (!link.Error().empty()) {
        state.SkipWithError(link.Error().c_str());
        return;
    }
    const TModuleTarget target = link.Target();
    for (auto _ : state) {
        for (std::uint8_t input = 0; input < AnalogInputCount; ++input) {
            if (RequestModule(target, Command::ReadValue, input).ErrorCode != 0) {
                state.SkipWithError("exchange failed");
                return;
            }
        }
    }
    state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_AnalogMonitorTickOverPty(benchmark::State &state)
{
    MonitorTick(state, Medium::Vexlink2OverPty);
}
void BM_EightValueExchangesOverPty(benchmark::State &state)
{
    EightExchanges(state, Medium::Vexlink2OverPty);
}
void BM_AnalogMonitorTickOverUdp(benchmark::State &state)
{
    MonitorTick(state, Medium::LanConverterOverUdp);
}
void BM_EightValueExchangesOverUdp(benchmark::State &state)
{
    EightExchanges(state, Medium::LanConverterOverUdp);
}

BENCHMARK(BM_AnalogMonitorTickOverPty)->UseRealTime();
BENCHMARK(BM_EightValueExchangesOverPty)->UseRealTime();
BENCHMARK(BM_AnalogMonitorTickOverUdp)->UseRealTime();
BENCHMARK(BM_EightValueExchangesOverUdp)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
