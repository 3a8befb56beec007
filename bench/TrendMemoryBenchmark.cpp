// The memory an hour of trend takes: the buffer fed with 60 minutes of eight-input samples at the
// monitor's 400 ms, and the trend window plotting that hour (the buffer, the window and the
// chart's copies of the points it shows). Memory is what the C library hands out for it
// (mallinfo2), taken before and after; the time is that of one tick of the window showing the
// full hour: a new sample in the full ring, and the chart following it up to its paint.

#include "records/TrendBuffer.h"
#include "ui/live/TTrendWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <cmath>
#include <malloc.h>
#include <memory>

namespace {

constexpr std::int64_t PeriodMs = 400;
constexpr std::size_t HourOfSamples = 60 * 60 * 1000 / PeriodMs;
constexpr double Megabyte = 1024.0 * 1024.0;

std::size_t BytesInUse()
{
    return mallinfo2().uordblks;
}

// A drifting, noisy input on each of the eight channels, so that no two samples are alike.
TTrendSample SampleOfTick(std::size_t tick)
{
    TTrendSample sample;
    sample.TimeMs = 1'797'403'512'000 + static_cast<std::int64_t>(tick) * PeriodMs;
    for (int n = 0; n < AnalogInputCount; ++n)
        sample.Values[static_cast<std::size_t>(n)] =
            static_cast<float>(n + std::sin(static_cast<double>(tick) / 300.0 + n) + (tick % 7) * 0.001);
    sample.Decimals.fill(3);
    return sample;
}

void FeedHour(TTrendBuffer &buffer)
{
    std::array<std::string, AnalogInputCount> units;
    units.fill("V");
    buffer.SetInputs(AnalogInputCount, units);
    for (std::size_t tick = 0; tick < HourOfSamples; ++tick)
        buffer.Push(SampleOfTick(tick));
}

void BM_TrendBufferHour(benchmark::State &state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = BytesInUse();
        auto buffer = std::make_unique<TTrendBuffer>();
        FeedHour(*buffer);
        bytes = BytesInUse() - before;
        benchmark::DoNotOptimize(buffer->Size());
    }
    state.counters["samples"] = static_cast<double>(HourOfSamples);
    state.counters["MB"] = static_cast<double>(bytes) / Megabyte;
}
BENCHMARK(BM_TrendBufferHour)->Unit(benchmark::kMillisecond);

void BM_TrendWindowHour(benchmark::State &state)
{
    const std::size_t before = BytesInUse();
    auto buffer = std::make_unique<TTrendBuffer>();
    FeedHour(*buffer);
    auto window = std::make_unique<TTrendWindow>(*buffer, nullptr);
    window->SpanBox->setCurrentIndex(static_cast<int>(TTrendWindow::SpanMinutes.size()) - 1);
    window->resize(1000, 600);
    window->show();
    QApplication::processEvents();
    std::size_t tick = HourOfSamples;
    for (auto _ : state) {
        buffer->Push(SampleOfTick(tick++));
        window->SampleAdded();
        QApplication::processEvents(); // the chart lays out and paints its series
    }
    // Taken after a whole replot has been painted, whatever the last tick did.
    window->PauseButton->click();
    window->PauseButton->click();
    QApplication::processEvents();
    state.counters["MB"] = static_cast<double>(BytesInUse() - before) / Megabyte;
}
BENCHMARK(BM_TrendWindowHour)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
