// One calibration record written and verified (seven bytes, each written and read back: 14
// exchanges) beside one configuration-memory exchange over the same transport, so the record's
// time can be set against the sum of its exchanges.

#include "bench/ServedLink.h"
#include "calibration/CalibrationStorage.h"
#include "link/ModuleCatalogue.h"
#include "module/ConfigMemory.h"

#include <benchmark/benchmark.h>

namespace {

using TTransport = ServedLink::TTransport;

constexpr std::uint8_t Input = 0;
constexpr std::uint8_t Range = RangeCode::Volts10;
constexpr std::uint8_t OffsetLow = 0xF4;

void RecordWrite(benchmark::State &state, TTransport transport)
{
    const ServedLink link(transport);
    if (!link.Error().empty()) {
        state.SkipWithError(link.Error().c_str());
        return;
    }
    const TCalibrationRecord record{-12, 3333, 10000, 0x83};
    for (auto _ : state) {
        if (WriteCalibrationRecord(link.Target(), Input, Range, record).Outcome !=
            TRecordWrite::TOutcome::Written) {
            state.SkipWithError("record not written");
            break;
        }
    }
    state.counters["records/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Writes and read-backs of the record's first byte take turns, as they do in a record.
void MemoryExchange(benchmark::State &state, TTransport transport)
{
    const ServedLink link(transport);
    if (!link.Error().empty()) {
        state.SkipWithError(link.Error().c_str());
        return;
    }
    const TCalibrationLocation location = CalibrationAddress(Input, Range);
    bool write = true;
    for (auto _ : state) {
        std::uint8_t value = 0;
        const std::uint8_t error =
            write ? WriteMemoryByte(link.Target(), location.Block, location.BaseAddress, OffsetLow)
                  : ReadMemoryByte(link.Target(), location.Block, location.BaseAddress, value);
        if (error != 0) {
            state.SkipWithError("exchange failed");
            break;
        }
        write = !write;
    }
    state.counters["exchanges/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(RecordWrite, Vexlink2OverPty, TTransport::Vexlink2OverPty)->UseRealTime();
BENCHMARK_CAPTURE(MemoryExchange, Vexlink2OverPty, TTransport::Vexlink2OverPty)->UseRealTime();
BENCHMARK_CAPTURE(RecordWrite, ModbusRtuOverPty, TTransport::ModbusRtuOverPty)->UseRealTime();
BENCHMARK_CAPTURE(MemoryExchange, ModbusRtuOverPty, TTransport::ModbusRtuOverPty)->UseRealTime();
BENCHMARK_CAPTURE(RecordWrite, LanConverterOverUdp, TTransport::LanConverterOverUdp)->UseRealTime();
BENCHMARK_CAPTURE(MemoryExchange, LanConverterOverUdp, TTransport::LanConverterOverUdp)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
