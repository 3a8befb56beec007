// How long the tool's event loop stalls while a window talks to a silent module: a probe timer
// of 10 ms measures its own lateness while each window polls, against a kvsim process that
// answers nothing, over Vexlink-2 on a pseudo-terminal at 9600 Bd with the connection dialog's
// timeout for that speed. With --answering kvsim answers, and the rate of exchanges and the CPU
// per exchange are shown beside the stalls; --no-probe leaves the probe out, so that the CPU is the
// window's alone.
//
//   kv_event_loop_stall_benchmark [--seconds N] [--answering] [--no-probe] [--window TFormN]

#include "bench/KvsimProcess.h"
#include "bench/ProcessCpu.h"
#include "link/LinkBinding.h"
#include "link/LinkJournal.h"
#include "module/ConnectionConversions.h"
#include "ui/calibration/TForm6.h"
#include "ui/config/TForm13.h"
#include "ui/live/TForm11.h"
#include "ui/live/TForm15.h"
#include "ui/live/TForm3.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int SpeedCode9600 = 4;
constexpr int ProbePeriodMs = 10;

// A timer that notes how late each of its events comes.
class StallProbe {
public:
    // Lateness is the gap between two events less the 10 ms period, so a gap of 37 ms is noted as
    // 27. The first event has nothing before it and only sets Last. An event that follows a late
    // one may come early, and that negative value is raised to 0.
    StallProbe()
    {
        // Qt's default coarse timer may shift its events by a few per cent, which would show up as
        // lateness here.
        Timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            if (Last != Clock::time_point{})
                Lateness.push_back(std::max(0.0, Milliseconds(now - Last).count() - ProbePeriodMs));
            Last = now;
        });
        Timer.start(ProbePeriodMs);
    }

    // Sorts the samples in place, so their order in time is lost. The index is rounded down: with
    // 100 samples, 0.5 gives 49.5 and so entry 49, and 1.0 gives the last entry, the longest
    // stall. Without samples the result is 0.
    double Percentile(double fraction)
    {
        if (Lateness.empty())
            return 0;
        std::sort(Lateness.begin(), Lateness.end());
        return Lateness[static_cast<std::size_t>(fraction * double(Lateness.size() - 1))];
    }

    std::vector<double> Lateness;

private:
    QTimer Timer;
    Clock::time_point Last{};
};

// The one window to measure (its class name), or every window when empty.
std::string OnlyWindow;
bool WithProbe = true;

template <typename Window>
void Measure(const char *name, TData &data, double seconds, const std::function<void(Window &)> &drive = {})
{
    if (!OnlyWindow.empty() && std::string(name).rfind(OnlyWindow + ' ', 0) != 0)
        return;
    Window window;
    window.Data = &data;
    QTimer driver;
    if (drive) {
        QObject::connect(&driver, &QTimer::timeout, [&] { drive(window); });
        driver.start(100);
    }
    // Asked again until it takes: a window closes once its job's exchange has returned.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &window, &QDialog::accept);
    QTimer::singleShot(int(seconds * 1000), &closer, [&closer] { closer.start(50); });
    const std::uint64_t exchangesBefore = JournalCounters().Exchanges;
    const double cpuBefore = ProcessCpuSeconds().Total();
    const Clock::time_point start = Clock::now();
    std::optional<StallProbe> probe;
    if (WithProbe)
        probe.emplace();
    window.exec();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = ProcessCpuSeconds().Total() - cpuBefore;
    const auto exchanges = double(JournalCounters().Exchanges - exchangesBefore);
    std::printf("| %s | %.0f | %.0f | %.1f | %.1f | %.1f | %.1f | %.3f |\n", name, wall, exchanges,
                exchanges / wall, probe ? probe->Percentile(0.5) : 0.0, probe ? probe->Percentile(0.99) : 0.0,
                probe ? probe->Percentile(1.0) : 0.0,
                exchanges > 0 ? 1000.0 * cpu / exchanges : 0.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    double seconds = 30;
    bool answering = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--seconds" && i + 1 < argc)
            seconds = std::stod(argv[++i]);
        else if (option == "--answering")
            answering = true;
        else if (option == "--window" && i + 1 < argc)
            OnlyWindow = argv[++i];
        else if (option == "--no-probe")
            WithProbe = false;
    }
    std::vector<std::string> arguments{"--module", "KV-430:1", "--transport", "vexlink2"};
    if (!answering)
        arguments.insert(arguments.end(), {"--fault", "no-reply"});
    KvsimProcess kvsim(arguments);
    const auto ready = kvsim.ReadyLine();
    if (!ready) {
        std::fprintf(stderr, "kvsim did not start\n");
        return 1;
    }
    kvsim::test::TestDriverFolder folder("libkcom310.so");
    TData data{};
    SetDataDefaults(&data);
    data.ModuleAddress = 1;
    data.ModuleName = "KV-430   v.1.05";
    const std::int32_t opened = OpenLinkToKvsim(data, false, *ready, folder, SpeedCodeToBaud(SpeedCode9600),
                                                SpeedCodeToTimeout(SpeedCode9600));
    if (opened != 0) {
        std::fprintf(stderr, "link not opened: %d\n", opened);
        return 1;
    }
    std::printf(
        "| Window | Seconds | Exchanges | Exchanges/s | Stall p50 (ms) | Stall p99 (ms) | Longest stall (ms) "
        "| CPU per exchange (ms) |\n|---|---|---|---|---|---|---|---|\n");
    Measure<TForm3>("TForm3 analog monitor", data, seconds);
    Measure<TForm11>("TForm11 digital inputs", data, seconds);
    Measure<TForm15>("TForm15 status register", data, seconds);
    Measure<TForm6>("TForm6 calibration, live value", data, seconds);
    Measure<TForm13>("TForm13 ranges, \"Přečíst\" again and again", data, seconds,
                     [](TForm13 &window) { window.Button2Click(); });
    LinkClose(data.InterfaceKind, data.LinkHandle);
    return 0;
}
