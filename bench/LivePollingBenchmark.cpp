// Polling rate and CPU use of the windows that poll every 10 ms on the link's thread, against a
// kvsim process: the digital input monitor (TForm11, the next reading 10 ms after the previous
// ended, ideal rate 1 / (10 ms + one exchange)) and the status register monitor (TForm15, one
// reading a period, ideal rate 1 / max(10 ms, one exchange)), each open for a while over a
// pseudo-terminal and over UDP. The inputs toggle every 250 ms, so most readings change nothing
// and reach the window not at all.
//
//   kv_live_polling_benchmark [--seconds N] [--delay-ms D]
//
// --delay-ms makes kvsim answer D ms late, a slow link. CPU is the whole process's user and
// system time (getrusage); kvsim runs in a process of its own and is not counted.

#include "bench/KvsimProcess.h"
#include "bench/ProcessCpu.h"
#include "link/LinkBinding.h"
#include "module/WordExchange.h"
#include "ui/live/TForm11.h"
#include "ui/live/TForm15.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr std::uint8_t ModuleAddress = 1;
constexpr std::int32_t Baud = 115200;
constexpr std::int32_t TimeoutMs = 500;
constexpr int ExchangesMeasured = 1000;
constexpr double PollingPeriodMs = 10.0;

// How long a bare 10 ms sleep of this thread takes on the machine as loaded now: the floor of
// the wait between two ticks.
double BareSleepMs()
{
    constexpr int Sleeps = 100;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < Sleeps; ++i)
        ::poll(nullptr, 0, int(PollingPeriodMs));
    return Milliseconds(Clock::now() - start).count() / Sleeps;
}

// What the machine allows without any window: a plain loop of a 10 ms sleep and one exchange,
// the same cycle as TForm11's. Its exchange finds kvsim and the kernel's pty path cold, unlike
// the back-to-back exchanges of MeanExchangeMs.
struct BareLoop {
    double TicksPerSecond = 0;
    double ExchangeMs = 0;
};

BareLoop RunBareLoop(const TData &data, double seconds)
{
    const TModuleTarget target = TargetOf(data);
    const Clock::time_point start = Clock::now();
    const Clock::time_point end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Clock::duration exchanging{};
    int ticks = 0;
    while (Clock::now() < end) {
        ::poll(nullptr, 0, int(PollingPeriodMs));
        const Clock::time_point exchangeStart = Clock::now();
        ReadDigitalInputs(target);
        exchanging += Clock::now() - exchangeStart;
        ++ticks;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return {ticks / wall, Milliseconds(exchanging).count() / std::max(ticks, 1)};
}

template <typename Window>
void PollFor(const char *name, const char *transport, TData &data, double seconds, double exchangeMs,
             const BareLoop &bare)
{
    const double bareSleepMs = BareSleepMs();
    Window window;
    window.Data = &data;
    QTimer::singleShot(int(seconds * 1000), &window, &QDialog::accept);
    const TProcessCpu cpuBefore = ProcessCpuSeconds();
    const Clock::time_point start = Clock::now();
    window.exec();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const TProcessCpu cpuAfter = ProcessCpuSeconds();
    const double user = cpuAfter.User - cpuBefore.User;
    const double system = cpuAfter.System - cpuBefore.System;
    const TLinkPolling::TCounts counts = window.LinkPollingCounts();

    const bool restsAfterReading = std::is_same_v<Window, TForm11>;
    const double idealPeriod =
        restsAfterReading ? PollingPeriodMs + exchangeMs : std::max(PollingPeriodMs, exchangeMs);
    const auto readings = double(std::max<std::uint64_t>(counts.Readings, 1));
    const double rate = double(counts.Readings) / wall;
    const double waitMs = Milliseconds(counts.Between).count() / std::max(readings - 1, 1.0);
    // The bare loop rests its 10 ms after each exchange, as TForm11 does; TForm15 has no such anchor.
    char ofBare[16] = "–";
    if (restsAfterReading)
        std::snprintf(ofBare, sizeof ofBare, "%.1f %%", 100.0 * rate / bare.TicksPerSecond);
    std::printf(
        "| %s | %s | %.3f | %.1f | %.1f | %.1f %% | %s | %.3f | %.3f | %.1f | %.3f | %.2f %% (%.2f + %.2f) "
        "| %.1f |\n",
        name, transport, exchangeMs, 1000.0 / idealPeriod, rate, 100.0 * rate * idealPeriod / 1000.0, ofBare,
        Milliseconds(counts.Reading).count() / readings, waitMs, double(counts.HandedOver) / wall,
        bareSleepMs, 100.0 * (user + system) / wall, 100.0 * user / wall, 100.0 * system / wall,
        1e6 * (user + system) / readings);
    std::fflush(stdout);
}

double MeanExchangeMs(const TData &data)
{
    const TModuleTarget target = TargetOf(data);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < ExchangesMeasured; ++i) {
        if (!ReadDigitalInputs(target).Good)
            return -1;
    }
    return Milliseconds(Clock::now() - start).count() / ExchangesMeasured;
}

bool Measure(const char *transport, bool udp, double seconds, int delayMs)
{
    std::vector<std::string> arguments{"--module", "KV-430:1", "--din-toggle", "0x1@250"};
    arguments.insert(arguments.end(), {"--transport", udp ? "udp" : "vexlink2"});
    if (delayMs > 0)
        arguments.insert(arguments.end(), {"--fault", "delay:ms=" + std::to_string(delayMs)});
    KvsimProcess kvsim(arguments);
    const auto ready = kvsim.ReadyLine();
    if (!ready) {
        std::fprintf(stderr, "kvsim did not start\n");
        return false;
    }
    kvsim::test::TestDriverFolder folder(udp ? "libklx3310.so" : "libkcom310.so");
    TData data{};
    SetDataDefaults(&data);
    data.ModuleAddress = ModuleAddress;
    // The LAN converter's reply timeout is 1000 ms, the serial one 500 ms plus the delay.
    const std::int32_t result =
        OpenLinkToKvsim(data, udp, *ready, folder, Baud, udp ? 1000 : TimeoutMs + delayMs);
    if (result != 0) {
        std::fprintf(stderr, "link not opened: %d\n", result);
        return false;
    }
    const double exchangeMs = MeanExchangeMs(data);
    if (exchangeMs < 0) {
        std::fprintf(stderr, "exchange failed\n");
        return false;
    }
    const BareLoop bare = RunBareLoop(data, seconds);
    std::printf("| bare loop | %s | %.3f | %.1f | %.1f | %.1f %% | | %.3f | | | | | |\n", transport,
                exchangeMs, 1000.0 / (PollingPeriodMs + exchangeMs), bare.TicksPerSecond,
                bare.TicksPerSecond * (PollingPeriodMs + exchangeMs) / 10.0, bare.ExchangeMs);
    PollFor<TForm11>("TForm11", transport, data, seconds, exchangeMs, bare);
    PollFor<TForm15>("TForm15", transport, data, seconds, exchangeMs, bare);
    LinkClose(data.InterfaceKind, data.LinkHandle);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    double seconds = 10;
    int delayMs = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--seconds")
            seconds = std::stod(argv[i + 1]);
        else if (option == "--delay-ms")
            delayMs = std::stoi(argv[i + 1]);
    }
    std::printf(
        "| Window | Transport | Exchange (ms) | Ideal readings/s | Readings/s | Of ideal | Of bare loop | "
        "Reading (ms) | Wait between readings (ms) | Hand-overs to the window/s | Bare 10 ms sleep (ms) | "
        "CPU of one core (user + system) | CPU per reading (µs) |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    const bool measured =
        Measure("Vexlink-2, pty", false, seconds, delayMs) && Measure("UDP", true, seconds, delayMs);
    return measured ? 0 : 1;
}
