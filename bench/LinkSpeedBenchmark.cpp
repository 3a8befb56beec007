// Each transport of ours beside its anchor, measured in the same run: a driver library through
// the link layer to kvsim in a process of its own, against a bare program doing the same
// exchange with no protocol work, or against the time the frames take on a real line.
//
//   kv_link_speed_benchmark [--seconds S] [--runs N] [--row R] [--exchanges E]
//
// Every run measures every row (or row R alone, 1 to 5), ours and its anchor one after the other,
// for S seconds each (default 2, 3 runs); the table gives the minimum, median and maximum over
// the runs. With --exchanges, ours makes exactly E exchanges and no anchor runs: the form for
// counting system calls per exchange with strace -c.

#include "bench/BareEcho.h"
#include "bench/KvsimProcess.h"
#include "link/LinkBinding.h"
#include "module/DriverInitBlock.h"
#include "module/ModuleExchange.h"
#include "tests/support/TestDriverFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr std::uint8_t ModuleAddress = 1;
constexpr std::int32_t Baud = 115200;
constexpr std::int32_t TimeoutMs = 1000;
constexpr std::size_t Vexlink2FrameBytes = 12; // with its sequence number, on a serial line
constexpr std::size_t ModbusFrameBytes = 14;
constexpr std::size_t LanDatagramBytes = 2 + 11; // sequence number and the bare frame
// Modbus RTU keeps 3.5 characters of silence before a frame, 1.75 ms above 19200 Bd.
constexpr double RtuSilenceSeconds = 1.75e-3;
constexpr int WarmUpExchanges = 20;

enum class TTransport { Vexlink2, Modbus, Udp };

// How long a measurement runs: a time, or when Exchanges is not 0, that many exchanges.
struct TBudget {
    double Seconds = 2;
    long Exchanges = 0;
};

// Exchanges per second of `exchange` within the budget, after a few to warm up; 0 when one
// failed.
double Rate(const std::function<bool()> &exchange, const TBudget &budget)
{
    for (int i = 0; i < WarmUpExchanges; ++i) {
        if (!exchange())
            return 0;
    }
    long count = 0;
    const Clock::time_point start = Clock::now();
    Seconds elapsed{};
    do {
        if (!exchange())
            return 0;
        ++count;
        elapsed = Clock::now() - start;
    } while (budget.Exchanges > 0 ? count < budget.Exchanges : elapsed.count() < budget.Seconds);
    return double(count) / elapsed.count();
}

// Ours: the real driver library of the kind, through the link layer, to a kvsim process.
double ServedRate(TTransport transport, bool wireTime, const TBudget &budget)
{
    std::vector<std::string> arguments{"--module", "KV-430:1", "--transport",
                                       transport == TTransport::Udp      ? "udp"
                                       : transport == TTransport::Modbus ? "modbus"
                                                                         : "vexlink2"};
    if (wireTime)
        arguments.push_back("--wire-time");
    const KvsimProcess kvsim(arguments);
    const auto ready = kvsim.ReadyLine();
    if (!ready)
        return 0;
    const std::uint8_t kind = transport == TTransport::Udp      ? ikLanConverter
                              : transport == TTransport::Modbus ? ikModbusCom
                                                                : ikComPort;
    const kvsim::test::TestDriverFolder folder(transport == TTransport::Udp      ? "libklx3310.so"
                                               : transport == TTransport::Modbus ? "libkmcom310.so"
                                                                                 : "libkcom310.so");
    std::int32_t handle = 0;
    const std::string ip = "127.0.0.1";
    std::int32_t code = 0;
    if (transport == TTransport::Udp) {
        code = LinkOpen(kind, handle, LanInitBlock(ip, std::stoi(*ready), TimeoutMs, 4));
    } else {
        folder.MapComPort(1, *ready);
        code = LinkOpen(kind, handle, ComPortInitBlock(1));
        if (code == 0)
            code = LinkSetConfig(kind, handle, Baud, TimeoutMs, 1, 0);
    }
    double rate = 0;
    if (code == 0) {
        const TModuleTarget target{kind, handle, ModuleAddress};
        rate = Rate([&] { return RequestModule(target, 0, 0).ErrorCode == 0; }, budget);
    }
    if (handle != 0)
        LinkClose(kind, handle);
    return rate;
}

template <typename Echo, typename... Arguments> double EchoRate(const TBudget &budget, Arguments... arguments)
{
    Echo echo(arguments...);
    return echo.Valid() ? Rate([&] { return echo.Exchange(); }, budget) : 0;
}

// The time both frames of an exchange take on a line at `Baud`, as exchanges per second.
double LineRate(std::size_t characters, unsigned bitsPerCharacter, double silenceSeconds)
{
    return 1.0 / (double(characters * bitsPerCharacter) / Baud + silenceSeconds);
}

struct Row {
    const char *Path;
    const char *Anchor;
    bool ByTime; // compared by the time per exchange rather than by the rate
    const char *Goal;
    std::function<double(const TBudget &)> Ours;
    std::function<double(const TBudget &)> AnchorRate;
    // For the wire-time rows, what a pseudo-terminal adds to any exchange: a bare echo of the
    // same frames.
    std::function<double(const TBudget &)> PtyRate = {};
};

std::vector<Row> Rows()
{
    return {
        {"LAN kind (4) over UDP loopback", "bare 13-byte UDP round trip", false, ">= 0.90",
         [](const TBudget &s) { return ServedRate(TTransport::Udp, false, s); },
         [](const TBudget &s) { return EchoRate<BareUdpRoundTrip>(s, LanDatagramBytes); }},
        {"Vexlink-2 (kind 0) over a pty", "bare pty echo of 12 bytes", false, ">= 0.95",
         [](const TBudget &s) { return ServedRate(TTransport::Vexlink2, false, s); },
         [](const TBudget &s) {
             return EchoRate<BarePtyEcho>(s, Vexlink2FrameBytes, std::chrono::microseconds(0));
         }},
        {"Modbus RTU (kind 5) over a pty", "bare pty echo of 14 bytes after 1.75 ms of silence", false,
         ">= 0.95", [](const TBudget &s) { return ServedRate(TTransport::Modbus, false, s); },
         [](const TBudget &s) {
             return EchoRate<BarePtyEcho>(s, ModbusFrameBytes, std::chrono::microseconds(1750));
         }},
        {"Vexlink-2, kvsim --wire-time, 115200 Bd", "2 x 12 characters of 10 bits on the wire", true,
         "<= 1.03", [](const TBudget &s) { return ServedRate(TTransport::Vexlink2, true, s); },
         [](const TBudget &) { return LineRate(2 * Vexlink2FrameBytes, 10, 0); },
         [](const TBudget &s) {
             return EchoRate<BarePtyEcho>(s, Vexlink2FrameBytes, std::chrono::microseconds(0));
         }},
        {"Modbus RTU, kvsim --wire-time, 115200 Bd", "2 x 14 characters of 11 bits and both 1.75 ms silences",
         true, "1.00 to 1.03", [](const TBudget &s) { return ServedRate(TTransport::Modbus, true, s); },
         [](const TBudget &) { return LineRate(2 * ModbusFrameBytes, 11, 2 * RtuSilenceSeconds); },
         [](const TBudget &s) {
             return EchoRate<BarePtyEcho>(s, ModbusFrameBytes, std::chrono::microseconds(0));
         }},
    };
}

struct Spread {
    double Min = 0, Median = 0, Max = 0;
};

Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

std::string Figure(double rate, bool byTime)
{
    char text[32];
    if (byTime)
        std::snprintf(text, sizeof text, "%.3f ms", rate > 0 ? 1000.0 / rate : 0.0);
    else
        std::snprintf(text, sizeof text, "%.0f /s", rate);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    TBudget budget;
    int runs = 3;
    std::size_t only = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--seconds")
            budget.Seconds = std::stod(argv[i + 1]);
        else if (option == "--runs")
            runs = std::max(1, std::stoi(argv[i + 1]));
        else if (option == "--row")
            only = std::size_t(std::max(0, std::stoi(argv[i + 1])));
        else if (option == "--exchanges")
            budget.Exchanges = std::max(0L, std::stol(argv[i + 1]));
    }
    std::vector<Row> rows = Rows();
    if (only > 0 && only <= rows.size())
        rows = {rows[only - 1]};
    if (budget.Exchanges > 0) {
        for (const Row &row : rows) {
            const double rate = row.Ours(budget);
            std::printf("%s: %ld exchanges, %s\n", row.Path, budget.Exchanges,
                        Figure(rate, row.ByTime).c_str());
            if (rate <= 0)
                return 1;
        }
        return 0;
    }
    std::vector<std::vector<double>> ours(rows.size()), anchors(rows.size()), ratios(rows.size()),
        ptys(rows.size());
    for (int run = 0; run < runs; ++run) {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const double oursRate = rows[r].Ours(budget);
            const double anchorRate = rows[r].AnchorRate(budget);
            if (oursRate <= 0 || anchorRate <= 0) {
                std::fprintf(stderr, "%s: an exchange failed\n", rows[r].Path);
                return 1;
            }
            ours[r].push_back(oursRate);
            anchors[r].push_back(anchorRate);
            ratios[r].push_back(rows[r].ByTime ? anchorRate / oursRate : oursRate / anchorRate);
            if (rows[r].PtyRate)
                ptys[r].push_back(rows[r].PtyRate(budget));
        }
    }
    std::printf("| Path | Ours (median) | Anchor | Anchor (median) | Ratio min / median / max | Goal |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Spread ratio = SpreadOf(ratios[r]);
        std::printf("| %s | %s | %s | %s | %.2f / %.2f / %.2f | %s |\n", rows[r].Path,
                    Figure(SpreadOf(ours[r]).Median, rows[r].ByTime).c_str(), rows[r].Anchor,
                    Figure(SpreadOf(anchors[r]).Median, rows[r].ByTime).c_str(), ratio.Min, ratio.Median,
                    ratio.Max, rows[r].Goal);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (ptys[r].empty())
            continue;
        std::printf(
            "\n%s: ours beyond the wire %.3f ms, a bare pty echo of the same frames %.3f ms (medians)",
            rows[r].Path, 1000.0 / SpreadOf(ours[r]).Median - 1000.0 / SpreadOf(anchors[r]).Median,
            1000.0 / SpreadOf(ptys[r]).Median);
    }
    std::printf("\n");
    return 0;
}
