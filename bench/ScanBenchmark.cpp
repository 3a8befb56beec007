// kvctl's bus scan and its read stream through the real drivers to the simulated module: a scan
// of all 256 addresses at one speed over Vexlink-2 or Modbus RTU, one module answering and the
// rest silent, beside its budget of 256 per-address timeouts; and the digital inputs read back to
// back, as "kvctl read digital --every 0" does.

#include "bench/ServedLink.h"
#include "module/BusScan.h"
#include "module/WordExchange.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using TTransport = ServedLink::TTransport;
constexpr int Addresses = 256;

void BM_ScanAllAddresses(benchmark::State &state)
{
    const ServedLink link(static_cast<TTransport>(state.range(0)));
    const auto baud = static_cast<std::int32_t>(state.range(1));
    if (!link.Error().empty()) {
        state.SkipWithError(link.Error().c_str());
        return;
    }
    TBusScanPlan plan;
    for (int address = 0; address < Addresses; ++address)
        plan.Addresses.push_back(static_cast<std::uint8_t>(address));
    plan.Speeds = {baud};
    const TModuleTarget target = link.Target();
    std::chrono::duration<double> spent{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const TBusScanResult result = ScanBus(target.Kind, target.Handle, plan);
        spent += std::chrono::steady_clock::now() - start;
        if (result.Found.size() != 1) {
            state.SkipWithError("the module was not found");
            break;
        }
    }
    const double budget = Addresses * ScanTimeoutMs(target.Kind, baud, DefaultAnswerTime) / 1000.0;
    const double scan = spent.count() / static_cast<double>(state.iterations());
    state.counters["scan_s"] = scan;
    state.counters["budget_s"] = budget;
    state.counters["of_budget"] = scan / budget;
}
BENCHMARK(BM_ScanAllAddresses)
    ->ArgNames({"transport", "baud"})
    ->Args({static_cast<int>(TTransport::Vexlink2OverPty), 9600})
    ->Args({static_cast<int>(TTransport::Vexlink2OverPty), 115200})
    ->Args({static_cast<int>(TTransport::ModbusRtuOverPty), 9600})
    ->Args({static_cast<int>(TTransport::ModbusRtuOverPty), 115200})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_ReadDigitalBackToBack(benchmark::State &state)
{
    const ServedLink link(static_cast<TTransport>(state.range(0)));
    if (!link.Error().empty()) {
        state.SkipWithError(link.Error().c_str());
        return;
    }
    for (auto _ : state) {
        if (!ReadDigitalInputs(link.Target()).Good) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    state.counters["readings/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadDigitalBackToBack)
    ->ArgName("transport")
    ->Arg(static_cast<int>(TTransport::Vexlink2OverPty))
    ->Arg(static_cast<int>(TTransport::ModbusRtuOverPty))
    ->Arg(static_cast<int>(TTransport::LanConverterOverUdp))
    ->MinTime(2.0)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
