// The analog monitor with its trend logging to a CSV file for a while against a kvsim process
// whose AIN0, free of converter error, ramps by 0.01 V at every measurement; then the file read
// back: a line for every tick that read all values, no ramp step skipped, and the gaps between
// the lines' times.
//
//   kv_trend_log_run [--seconds N] [--csv FILE] [--udp]
//
// Run outside the test suite: it takes as long as it is told to.

#include "bench/KvsimProcess.h"
#include "link/LinkBinding.h"
#include "ui/live/TForm3.h"
#include "ui/live/TTrendWindow.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace {

// The step and the top repeat the 0.01 and 10 of the --ain-ramp argument in main(); change them
// together, or Analyse counts false skips.
constexpr double RampStep = 0.01;
constexpr double RampTop = 10.0;
constexpr double TickPeriodMs = 400.0;

// Milliseconds since the epoch of "2026-12-16T07:45:12.400+01:00".
double IsoMs(const std::string &text)
{
    std::tm local{};
    int millis = 0, offsetHours = 0, offsetMinutes = 0;
    char sign = '+';
    // All ten fields must be read, or the result is NaN. The fraction is taken as a whole number
    // of milliseconds, so it needs three digits: ".400" gives 400, but ".4" would give 4.
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%d%c%d:%d", &local.tm_year, &local.tm_mon,
                    &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &millis, &sign,
                    &offsetHours, &offsetMinutes) != 10)
        return std::nan("");
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    // timegm reads the local fields as if they were UTC, so the offset is subtracted afterwards:
    // at +01:00 it is 3600 s, and 07:45:12 becomes 06:45:12 UTC.
    const double offset = (sign == '-' ? -1 : 1) * (offsetHours * 60 + offsetMinutes) * 60.0;
    return (static_cast<double>(::timegm(&local)) - offset) * 1000.0 + millis;
}

// Returns the exit code of the program: 0 only when the file has as many lines as ticks, no gap
// above two tick periods and no wrong ramp step.
int Analyse(const std::string &file, std::size_t ticks, double seconds)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    std::printf("header: %s\n", line.c_str());
    std::size_t lines = 0, skippedSteps = 0, longGaps = 0;
    // NaN marks that there is no previous line yet, so the first data line is compared with
    // nothing.
    double previousMs = std::nan(""), previousRamp = std::nan(""), largestGap = 0, gapSum = 0;
    while (std::getline(in, line)) {
        ++lines;
        const auto comma = line.find(',');
        const double ms = IsoMs(line.substr(0, comma));
        // stod stops at the first character that cannot belong to a number, so only the column
        // right after the time is read, whatever columns follow.
        const double ramp = std::stod(line.substr(comma + 1));
        if (!std::isnan(previousMs)) {
            const double gap = ms - previousMs;
            largestGap = std::max(largestGap, gap);
            gapSum += gap;
            longGaps += gap > 2 * TickPeriodMs ? 1 : 0;
            const double step = ramp - previousRamp;
            // Going from the top back to the start is a valid step: 10.00 to 0.00 gives a step of
            // -10 but passes, as the new value is below 0.005 and the previous one above 9.98.
            const bool wrapped = ramp < RampStep / 2 && previousRamp > RampTop - 2 * RampStep;
            // The tolerance is 0.001, a tenth of a step: 3.41 to 3.42 passes, while 3.41 again or
            // 3.43 adds one to the count.
            skippedSteps += std::fabs(step - RampStep) < RampStep / 10 || wrapped ? 0 : 1;
        }
        previousMs = ms;
        previousRamp = ramp;
    }
    std::printf("run: %.0f s, ticks that read all values: %zu, CSV lines: %zu\n", seconds, ticks, lines);
    std::printf("gap between lines: mean %.1f ms, largest %.1f ms, larger than %.0f ms: %zu\n",
                lines > 1 ? gapSum / static_cast<double>(lines - 1) : 0.0, largestGap, 2 * TickPeriodMs,
                longGaps);
    std::printf("ramp steps skipped or repeated: %zu\n", skippedSteps);
    return lines == ticks && longGaps == 0 && skippedSteps == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    double seconds = 60;
    std::string csv = "/tmp/kv-trend-log-run.csv";
    bool udp = false;
    // Steps by one because --udp has no value; the options with a value advance i themselves, and
    // are ignored when they come last without one.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--seconds" && i + 1 < argc)
            seconds = std::stod(argv[++i]);
        else if (option == "--csv" && i + 1 < argc)
            csv = argv[++i];
        else if (option == "--udp")
            udp = true;
    }

    KvsimProcess kvsim({"--module", "KV-430:1", "--ain-ramp", "0=0,10,0.01", "--ain-error", "0=1,0",
                        "--transport", udp ? "udp" : "vexlink2"});
    const auto ready = kvsim.ReadyLine();
    if (!ready) {
        std::fprintf(stderr, "kvsim did not start\n");
        return 1;
    }
    kvsim::test::TestDriverFolder folder(udp ? "libklx3310.so" : "libkcom310.so");
    TData data{};
    SetDataDefaults(&data);
    data.ModuleName = "KV-430   v.1.05";
    if (const std::int32_t result = OpenLinkToKvsim(data, udp, *ready, folder, 9600, 500); result != 0) {
        std::fprintf(stderr, "link not opened: %d\n", result);
        return 1;
    }

    // Declared outside the block so that the count outlives the monitor, which is destroyed before
    // the link closes and before the CSV is read back.
    std::size_t ticks = 0;
    {
        TForm3 monitor;
        monitor.Data = &data;
        monitor.TrendButtonClick();
        // The log starts before exec() runs the event loop, so that timer ticks do not come before
        // it and leave fewer lines than ticks.
        if (!monitor.TrendWindow()->StartLog(QString::fromStdString(csv))) {
            std::fprintf(stderr, "%s cannot be written\n", csv.c_str());
            return 1;
        }
        // Has to be set before exec(), which blocks until the dialog is accepted.
        QTimer::singleShot(static_cast<int>(seconds * 1000), &monitor, &QDialog::accept);
        monitor.exec();
        ticks = monitor.Trend().Size();
    }
    LinkClose(data.InterfaceKind, data.LinkHandle);
    return Analyse(csv, ticks, seconds);
}
