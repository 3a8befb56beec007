// One tick of the analog input monitor (eight inputs, ranges known) against the eight value
// exchanges it is made of, through the real driver library to the simulated module: what the
// tick adds to the link is its decoding, the driver's text after every exchange and the value
// texts.

#include "core/TData.h"
#include "link/LinkBinding.h"
#include "link/ModuleCatalogue.h"
#include "module/AnalogMonitorTick.h"
#include "module/DriverInitBlock.h"
#include "module/ModuleExchange.h"
#include "sim/PseudoTerminal.h"
#include "sim/SerialServer.h"
#include "sim/SimulatedBus.h"
#include "sim/UdpServer.h"
#include "tests/support/TestDriverFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using namespace kvsim;
using kvsim::test::TestDriverFolder;

constexpr std::uint8_t ModuleAddress = 1;
constexpr std::int32_t Baud = 115200;
constexpr std::int32_t TimeoutMs = 500;

enum class Medium { Pty, Udp };

// A KV-430 served over a pseudo-terminal (Vexlink-2) or UDP, with the link open as the
// connection dialog leaves it.
class ServedLink {
public:
    explicit ServedLink(Medium medium)
    {
        bus_.Add(std::make_unique<SimulatedModule>(ModuleModel::KV430, ModuleAddress));
        SetDataDefaults(&Data);
        Data.ModuleAddress = ModuleAddress;
        Data.ModuleName = "KV-430   v.1.05";
        if (medium == Medium::Pty)
            OpenPty();
        else
            OpenUdp();
        Data.Connected = Data.LinkHandle != 0;
    }

    ~ServedLink()
    {
        if (Data.LinkHandle != 0)
            LinkClose(Data.InterfaceKind, Data.LinkHandle);
    }

    ServedLink(const ServedLink &) = delete;
    ServedLink &operator=(const ServedLink &) = delete;

    TData Data{};
    std::string Error;

private:
    void OpenPty()
    {
        auto terminal = PseudoTerminal::Open(Error);
        if (!terminal)
            return;
        folder_.emplace("libkcom310.so");
        folder_->MapComPort(1, terminal->SlavePath());
        serial_ = std::make_unique<SerialServer>(bus_, std::move(terminal), MakeVexlink2Framing(),
                                                 SerialServer::Options{});
        Data.InterfaceKind = ikComPort;
        if (LinkOpen(ikComPort, Data.LinkHandle, ComPortInitBlock(1)) != 0 ||
            LinkSetConfig(ikComPort, Data.LinkHandle, Baud, TimeoutMs, 1, 0) != 0)
            Error = "link not opened";
    }

    void OpenUdp()
    {
        udp_ = UdpServer::Open(bus_, {}, Error);
        if (!udp_)
            return;
        folder_.emplace("libklx3310.so");
        Data.InterfaceKind = ikLanConverter;
        if (LinkOpen(ikLanConverter, Data.LinkHandle, LanInitBlock(ip_, udp_->Port(), TimeoutMs, 4)) != 0)
            Error = "link not opened";
    }

    const std::string ip_ = "127.0.0.1";
    SimulatedBus bus_;
    std::optional<TestDriverFolder> folder_;
    std::unique_ptr<SerialServer> serial_;
    std::unique_ptr<UdpServer> udp_;
};

void MonitorTick(benchmark::State &state, Medium medium)
{
    ServedLink link(medium);
    if (!link.Error.empty()) {
        state.SkipWithError(link.Error.c_str());
        return;
    }
    TAnalogMonitorState monitor;
    monitor.ModuleAddress = ModuleAddress;
    // The first tick also reads the ranges; the ones measured are those that follow.
    AnalogMonitorTick(&link.Data, monitor, ',', {});
    for (auto _ : state) {
        const TAnalogTickResult result = AnalogMonitorTick(&link.Data, monitor, ',', {});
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
    if (!link.Error.empty()) {
        state.SkipWithError(link.Error.c_str());
        return;
    }
    const TModuleTarget target = TargetOf(link.Data);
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
    MonitorTick(state, Medium::Pty);
}
void BM_EightValueExchangesOverPty(benchmark::State &state)
{
    EightExchanges(state, Medium::Pty);
}
void BM_AnalogMonitorTickOverUdp(benchmark::State &state)
{
    MonitorTick(state, Medium::Udp);
}
void BM_EightValueExchangesOverUdp(benchmark::State &state)
{
    EightExchanges(state, Medium::Udp);
}

BENCHMARK(BM_AnalogMonitorTickOverPty)->UseRealTime();
BENCHMARK(BM_EightValueExchangesOverPty)->UseRealTime();
BENCHMARK(BM_AnalogMonitorTickOverUdp)->UseRealTime();
BENCHMARK(BM_EightValueExchangesOverUdp)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
