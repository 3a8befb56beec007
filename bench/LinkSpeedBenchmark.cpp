// Each transport of ours beside its anchor, measured in the same run: a driver library through
// the link layer to kvsim in a process of its own, against a bare program doing the same
// exchange with no protocol work.
//
//   kv_link_speed_benchmark [--seconds S] [--runs N] [--row R] [--exchanges E]
//
// Every run measures every row (or row R alone, 1 to 7) for S seconds on each side (default 2,
// 3 runs). Ours and its anchor are both open and take turns in slices of 100 ms, so that a drift
// of the machine's speed during the run falls on both alike. The table gives the minimum, median
// and maximum over the runs. The wire-time rows compare the median time of one exchange, and
// also give ours and the anchor against the line alone. Rows 6 and 7 part the Vexlink-2 pty row
// into the tool's side and kvsim's side. With --exchanges, ours makes exactly E
// exchanges and no anchor runs: the form for counting system calls per exchange with strace -c.

#include "abi/WireTime.h"
#include "bench/BareEcho.h"
#include "bench/KvsimProcess.h"
#include "drivers/protocol/LanDatagram.h"
#include "drivers/protocol/Vexlink2Frame.h"
#include "link/LinkBinding.h"
#include "module/DriverInitBlock.h"
#include "module/ModuleExchange.h"
#include "tests/support/TestDriverFolder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr std::uint8_t ModuleAddress = 1;
constexpr std::int32_t Baud = 115200;
constexpr std::int32_t TimeoutMs = 1000;
constexpr std::size_t Vexlink2FrameBytes = Vexlink2::FrameSize; // with its sequence number, on a serial line
constexpr std::size_t ModbusFrameBytes = Wire::ModbusFrameBytes;
constexpr std::size_t LanDatagramBytes = LanDatagram::Size; // sequence number and the bare frame
// Modbus RTU keeps 3.5 characters of silence before a frame, a fixed time at `Baud`.
static_assert(static_cast<std::uint32_t>(Baud) > Wire::ModbusFixedSilenceAbove);
constexpr double RtuSilenceSeconds = std::chrono::duration<double>(Wire::ModbusFixedSilence).count();
constexpr int WarmUpExchanges = 20;
constexpr double SliceSeconds = 0.1;

enum class TTransport { Vexlink2, Modbus, Udp };

// One side of a row, open: it makes one exchange at a time.
class Session {
public:
    virtual ~Session() = default;
    virtual bool Valid() const = 0;
    virtual bool Exchange() = 0;
};

// Ours: the real driver library of the kind, through the link layer, to a kvsim process.
class ServedSession final : public Session {
public:
    ServedSession(TTransport transport, bool wireTime)
        : kvsim_(Arguments(transport, wireTime)),
          folder_(transport == TTransport::Udp      ? "libklx3310.so"
                  : transport == TTransport::Modbus ? "libkmcom310.so"
                                                    : "libkcom310.so"),
          kind_(transport == TTransport::Udp      ? ikLanConverter
                : transport == TTransport::Modbus ? ikModbusCom
                                                  : ikComPort)
    {
        const auto ready = kvsim_.ReadyLine();
        if (!ready)
            return;
        std::int32_t code = 0;
        if (transport == TTransport::Udp) {
            const std::string ip = "127.0.0.1";
            code = LinkOpen(kind_, handle_, LanInitBlock(ip, std::stoi(*ready), TimeoutMs, 4));
        } else {
            folder_.MapComPort(1, *ready);
            code = LinkOpen(kind_, handle_, ComPortInitBlock(1));
            if (code == 0)
                code = LinkSetConfig(kind_, handle_, Baud, TimeoutMs, 1, 0);
        }
        open_ = code == 0;
    }
    ~ServedSession() override
    {
        if (handle_ != 0)
            LinkClose(kind_, handle_);
    }
    bool Valid() const override { return open_; }
    bool Exchange() override { return RequestModule({kind_, handle_, ModuleAddress}, 0, 0).ErrorCode == 0; }

private:
    static std::vector<std::string> Arguments(TTransport transport, bool wireTime)
    {
        std::vector<std::string> arguments{"--module", "KV-430:1", "--transport",
                                           transport == TTransport::Udp      ? "udp"
                                           : transport == TTransport::Modbus ? "modbus"
                                                                             : "vexlink2"};
        if (wireTime)
            arguments.push_back("--wire-time");
        return arguments;
    }

    const KvsimProcess kvsim_;
    const kvsim::test::TestDriverFolder folder_;
    const std::uint8_t kind_;
    std::int32_t handle_ = 0;
    bool open_ = false;
};

// A bare client to a Vexlink-2 kvsim: a fixed request frame written, the reply read, nothing
// checked; it parts the Vexlink-2 pty row into the tool's side and kvsim's side.
class BareClientToKvsim final : public Session {
public:
    BareClientToKvsim() : kvsim_({"--module", "KV-430:1"})
    {
        if (const auto ready = kvsim_.ReadyLine())
            line_ = OpenRawLine(ready->c_str());
    }
    ~BareClientToKvsim() override
    {
        if (line_ >= 0)
            ::close(line_);
    }
    bool Valid() const override { return line_ >= 0; }
    bool Exchange() override
    {
        if (::write(line_, request_.data(), request_.size()) != ssize_t(request_.size()))
            return false;
        Vexlink2::Frame reply{};
        return ReadFully(line_, reply.data(), reply.size());
    }

private:
    const KvsimProcess kvsim_;
    const Vexlink2::Frame request_ = Vexlink2::EncodeRequest(KvMessage{ModuleAddress, 0, 0, 0, {}}, 1);
    int line_ = -1;
};

template <typename Echo> class EchoSession final : public Session {
public:
    template <typename... Arguments> explicit EchoSession(Arguments... arguments) : echo_(arguments...) {}
    bool Valid() const override { return echo_.Valid(); }
    bool Exchange() override { return echo_.Exchange(); }

private:
    Echo echo_;
};

template <typename Echo, typename... Arguments> std::unique_ptr<Session> Echoed(Arguments... arguments)
{
    return std::make_unique<EchoSession<Echo>>(arguments...);
}

// How long a measurement runs: a time per side, or when Exchanges is not 0, that many exchanges
// of ours alone.
struct TBudget {
    double Seconds = 2;
    long Exchanges = 0;
};

// What one side gives: exchanges per second, and the median time of one exchange, which a stall
// of the machine (several milliseconds now and then on a virtual machine) does not move.
struct TMeasurement {
    double Rate = 0; // 0 when an exchange failed
    double MedianSeconds = 0;
};

// The times of one side's exchanges and the time they took together.
struct TTimes {
    std::vector<double> Each;
    double Total = 0;

    // Exchanges until `enough` says so; false when one failed.
    bool Run(Session &session, const std::function<bool(const TTimes &, double sliceSeconds)> &enough)
    {
        const Clock::time_point start = Clock::now();
        Clock::time_point last = start;
        do {
            if (!session.Exchange())
                return false;
            const Clock::time_point now = Clock::now();
            Each.push_back(Seconds(now - last).count());
            Total += Seconds(now - last).count();
            last = now;
        } while (!enough(*this, Seconds(last - start).count()));
        return true;
    }

    TMeasurement Measurement()
    {
        if (Each.empty())
            return {};
        const auto middle = Each.begin() + std::ptrdiff_t(Each.size() / 2);
        std::nth_element(Each.begin(), middle, Each.end());
        return {double(Each.size()) / Total, *middle};
    }
};

bool WarmUp(Session &session)
{
    for (int i = 0; i < WarmUpExchanges; ++i) {
        if (!session.Exchange())
            return false;
    }
    return true;
}

// Both sides in turns of a slice each until each has had the budget; both zero when one failed.
std::pair<TMeasurement, TMeasurement> MeasureSideBySide(Session &ours, Session &anchor, double seconds)
{
    if (!ours.Valid() || !anchor.Valid() || !WarmUp(ours) || !WarmUp(anchor))
        return {};
    TTimes oursTimes, anchorTimes;
    const auto sliceOver = [](const TTimes &, double sliceSeconds) { return sliceSeconds >= SliceSeconds; };
    while (oursTimes.Total < seconds || anchorTimes.Total < seconds) {
        if (!oursTimes.Run(ours, sliceOver) || !anchorTimes.Run(anchor, sliceOver))
            return {};
    }
    return {oursTimes.Measurement(), anchorTimes.Measurement()};
}

TMeasurement MeasureExchanges(Session &ours, long exchanges)
{
    TTimes times;
    if (!ours.Valid() || !WarmUp(ours) ||
        !times.Run(ours, [&](const TTimes &all, double) { return long(all.Each.size()) >= exchanges; }))
        return {};
    return times.Measurement();
}

// The time both frames of an exchange take on a line at `Baud`, as exchanges per second.
double LineRate(std::size_t characters, unsigned bitsPerCharacter, double silenceSeconds)
{
    return 1.0 / (double(characters * bitsPerCharacter) / Baud + silenceSeconds);
}

// The wire-time rows' anchor: a bare pty echo answering after the line's time, counted from the
// request's first bytes, as kvsim does; with the Modbus silence before each request.
std::unique_ptr<Session> WireTimeEcho(std::size_t frameBytes, unsigned bitsPerCharacter,
                                      double silenceSeconds)
{
    const auto replyTime = std::chrono::microseconds(
        std::lround(1e6 * (double(2 * frameBytes * bitsPerCharacter) / Baud + silenceSeconds)));
    const auto silence = std::chrono::microseconds(std::lround(1e6 * silenceSeconds));
    return Echoed<BarePtyEcho>(frameBytes, silence, replyTime);
}

struct Row {
    const char *Path;
    const char *AnchorName;
    bool ByTime; // compared by the median time of an exchange rather than by the rate
    const char *Goal;
    std::function<std::unique_ptr<Session>()> Ours;
    std::function<std::unique_ptr<Session>()> Anchor;
    // For the wire-time rows, the line alone: its frames and silences with nothing else.
    double LineAloneRate = 0;
};

std::vector<Row> Rows()
{
    const auto served = [](TTransport transport, bool wireTime) {
        return [=] { return std::make_unique<ServedSession>(transport, wireTime); };
    };
    return {
        {"LAN kind (4) over UDP loopback", "bare 13-byte UDP round trip", false, ">= 0.90",
         served(TTransport::Udp, false), [] { return Echoed<BareUdpRoundTrip>(LanDatagramBytes); }},
        {"Vexlink-2 (kind 0) over a pty", "bare pty echo of 12 bytes", false, ">= 0.95",
         served(TTransport::Vexlink2, false), [] { return Echoed<BarePtyEcho>(Vexlink2FrameBytes); }},
        {"Modbus RTU (kind 5) over a pty", "bare pty echo of 14 bytes after 1.75 ms of silence", false,
         ">= 0.95", served(TTransport::Modbus, false),
         [] { return Echoed<BarePtyEcho>(ModbusFrameBytes, Wire::ModbusFixedSilence); }},
        {"Vexlink-2, kvsim --wire-time, 115200 Bd",
         "bare pty echo answering after 2 x 12 characters of 10 bits", true, ">= 0.97",
         served(TTransport::Vexlink2, true),
         [] { return WireTimeEcho(Vexlink2FrameBytes, Wire::Vexlink2CharacterBits, 0); },
         LineRate(2 * Vexlink2FrameBytes, Wire::Vexlink2CharacterBits, 0)},
        {"Modbus RTU, kvsim --wire-time, 115200 Bd",
         "bare pty echo answering after 2 x 14 characters of 11 bits and a 1.75 ms silence, "
         "asking after another",
         true, ">= 0.97", served(TTransport::Modbus, true),
         [] { return WireTimeEcho(ModbusFrameBytes, Wire::ModbusCharacterBits, RtuSilenceSeconds); },
         LineRate(2 * ModbusFrameBytes, Wire::ModbusCharacterBits, 2 * RtuSilenceSeconds)},
        {"Vexlink-2 over a pty, the tool's side", "bare client to the same kvsim", false, "(part of row 2)",
         served(TTransport::Vexlink2, false), [] { return std::make_unique<BareClientToKvsim>(); }},
        {"Vexlink-2 over a pty, kvsim's side: a bare client to kvsim", "bare pty echo of 12 bytes", false,
         "(part of row 2)", [] { return std::make_unique<BareClientToKvsim>(); },
         [] { return Echoed<BarePtyEcho>(Vexlink2FrameBytes); }},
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

// The figure a row compares, as a rate: exchanges per second, or one over the median time.
double Compared(const Row &row, const TMeasurement &measurement)
{
    if (measurement.Rate <= 0)
        return 0;
    return row.ByTime ? 1.0 / measurement.MedianSeconds : measurement.Rate;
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
            const double rate = Compared(row, MeasureExchanges(*row.Ours(), budget.Exchanges));
            std::printf("%s: %ld exchanges, %s\n", row.Path, budget.Exchanges,
                        Figure(rate, row.ByTime).c_str());
            if (rate <= 0)
                return 1;
        }
        return 0;
    }
    std::vector<std::vector<double>> ours(rows.size()), anchors(rows.size()), ratios(rows.size());
    for (int run = 0; run < runs; ++run) {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const auto oursSession = rows[r].Ours();
            const auto anchorSession = rows[r].Anchor();
            const auto [oursMeasurement, anchorMeasurement] =
                MeasureSideBySide(*oursSession, *anchorSession, budget.Seconds);
            const double oursRate = Compared(rows[r], oursMeasurement);
            const double anchorRate = Compared(rows[r], anchorMeasurement);
            if (oursRate <= 0 || anchorRate <= 0) {
                std::fprintf(stderr, "%s: an exchange failed\n", rows[r].Path);
                return 1;
            }
            ours[r].push_back(oursRate);
            anchors[r].push_back(anchorRate);
            ratios[r].push_back(oursRate / anchorRate);
        }
    }
    std::printf("| Path | Ours (median) | Anchor | Anchor (median) | Ratio min / median / max | Goal |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Spread ratio = SpreadOf(ratios[r]);
        std::printf("| %s | %s | %s | %s | %.2f / %.2f / %.2f | %s |\n", rows[r].Path,
                    Figure(SpreadOf(ours[r]).Median, rows[r].ByTime).c_str(), rows[r].AnchorName,
                    Figure(SpreadOf(anchors[r]).Median, rows[r].ByTime).c_str(), ratio.Min, ratio.Median,
                    ratio.Max, rows[r].Goal);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].LineAloneRate <= 0)
            continue;
        const double line = 1000.0 / rows[r].LineAloneRate;
        const double oursTime = 1000.0 / SpreadOf(ours[r]).Median;
        const double anchorTime = 1000.0 / SpreadOf(anchors[r]).Median;
        std::printf("\n%s: the line alone %.3f ms; ours %.3f ms beyond it (x %.3f), the bare echo %.3f ms "
                    "beyond it (x %.3f)",
                    rows[r].Path, line, oursTime - line, oursTime / line, anchorTime - line,
                    anchorTime / line);
    }
    std::printf("\n");
    return 0;
}
