/*
 * Searches the bus for modules at the chosen addresses and speeds and prints what was found as a
 * table or JSON. RunScan turns the options into a plan, opens the bus and gives ScanBus the plan
 * with two hooks, one that shows progress and one that asks whether to stop. Progress and notes go
 * to standard error, so standard output holds only the result and can be piped.
 */
#include "Commands.h"
#include "Connection.h"
#include "ExitCode.h"
#include "Interrupt.h"
#include "platform/JsonText.h"

#include "core/InterfaceKinds.h"
#include "module/BusScan.h"
#include "module/SpeedList.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace {

constexpr int BarWidth = 40;

void DrawBar(const TBusScanProgress &progress)
{
    // Multiplying before dividing keeps the fraction in whole numbers: step 30 of 120 fills 30 *
    // 40 / 120 = 10 cells. A scan without steps shows a full bar instead of dividing by zero.
    const std::size_t filled = progress.Steps == 0 ? BarWidth : progress.Step * BarWidth / progress.Steps;
    // The carriage return draws each state over the last one on the same line; RunScan ends that
    // line after the scan.
    std::fprintf(stderr, "\r[%s%s] %3zu %% %6d Bd address %3d, found %zu", std::string(filled, '#').c_str(),
                 std::string(BarWidth - filled, '.').c_str(),
                 progress.Steps == 0 ? 100 : progress.Step * 100 / progress.Steps, progress.Baud,
                 int{progress.Address}, progress.Found);
    std::fflush(stderr);
}

// Into a pipe or a file a bar would be noise, and nothing at all looks like a hang: one line as
// each speed begins.
class SpeedLines {
public:
    explicit SpeedLines(std::size_t speeds) : speeds_(speeds) {}
    void operator()(const TBusScanProgress &progress)
    {
        // Progress at an unchanged speed is silent. baud_ starts at 0, which is no real speed, so
        // the first one gets its line.
        if (progress.Baud == baud_)
            return;
        baud_ = progress.Baud;
        std::fprintf(stderr, "kvctl: scanning at %d Bd (speed %zu of %zu), %zu found so far\n", progress.Baud,
                     ++begun_, speeds_, progress.Found);
        std::fflush(stderr);
    }

private:
    std::size_t speeds_;
    std::size_t begun_ = 0;
    std::int32_t baud_ = 0;
};

void PrintTable(const std::vector<TBusScanFound> &found)
{
    std::printf("%-8s %-8s %s\n", "ADDRESS", "SPEED", "MODULE");
    for (const TBusScanFound &module : found) {
        const std::string code = std::to_string(module.ErrorCode);
        // A module that answered with an error is still listed, since its address and speed are
        // known; the text takes the place of the name.
        const std::string name = module.ErrorCode == 0 ? module.ModuleName
                                 : IdentificationUnanswered(module)
                                     ? "? (answered, identification unanswered: code " + code + ")"
                                     : "? (answered with code " + code + ")";
        std::printf("%-8d %-8d %s\n", int{module.Address}, module.Baud, name.c_str());
    }
}

void PrintJson(const std::vector<TBusScanFound> &found)
{
    std::cout << "[";
    for (std::size_t i = 0; i < found.size(); ++i) {
        // The separator goes before each entry, so no comma trails the last one; an empty list
        // prints as "[]".
        std::cout << (i == 0 ? "\n" : ",\n") << "  {\"address\": " << int{found[i].Address}
                  << ", \"speed\": " << found[i].Baud << ", \"name\": " << JsonString(found[i].ModuleName)
                  << ", \"code\": " << int{found[i].ErrorCode} << "}";
    }
    std::cout << (found.empty() ? "]\n" : "\n]\n");
}

} // namespace

int RunScan(const TArguments &arguments)
{
    std::set<std::string> taken = ConnectionOptions;
    taken.insert({"addresses", "speeds", "all-speeds", "first", "json", "answer-time"});
    if (const int checked = CheckOptions("scan", arguments, taken); checked >= 0)
        return checked;
    if (!arguments.Words.empty())
        return UsageError("scan", "unexpected " + arguments.Words.front());
    if (arguments.Has("speeds") && arguments.Has("all-speeds"))
        return UsageError("scan", "--speeds and --all-speeds exclude each other");
    TConnection connection;
    std::string error;
    // This only gathers the settings. The bus is opened further down, once the plan is complete,
    // so a mistake in the scan options is reported before that.
    if (!ConnectionFromArguments(arguments, connection, error))
        return UsageError("scan", error);

    TBusScanPlan plan;
    const auto addresses = ParseNumberList(arguments.Value("addresses").value_or("0-255"), 0, 255);
    if (!addresses)
        return UsageError("scan", "--addresses: a list of bus addresses 0..255 such as 1-32,100");
    // The list was limited to 0..255 above, so the narrowing loses nothing; "1-32,100" gives 33
    // addresses.
    for (const int address : *addresses)
        plan.Addresses.push_back(static_cast<std::uint8_t>(address));
    const TData &data = connection.Data;
    if (const auto speeds = arguments.Value("speeds")) {
        const auto parsed = ParseNumberList(*speeds, 1, SpeedListBaud.back());
        const auto known = [](int baud) {
            return std::find(SpeedListBaud.begin(), SpeedListBaud.end(), baud) != SpeedListBaud.end();
        };
        // The range given to the parser is only a first sieve: a number inside it that is not in
        // SpeedListBaud is refused here.
        if (!parsed || !std::all_of(parsed->begin(), parsed->end(), known))
            return UsageError("scan", "--speeds: a list of speeds such as 9600,19200 (600 .. 691200 Bd)");
        plan.Speeds.assign(parsed->begin(), parsed->end());
    } else if (TakesTimeoutFromInitBlock(data.InterfaceKind)) {
        // On these interfaces the connection's own speed is the only one scanned unless --speeds
        // names others; --all-speeds changes nothing here.
        plan.Speeds = {static_cast<std::int32_t>(data.BaudRate)};
    } else {
        plan.Speeds = arguments.Has("all-speeds") ? CommonestSpeedsFirst() : DefaultSearchSpeeds();
    }
    if (const auto answer = arguments.Value("answer-time")) {
        const auto parsed = ParseNumber(*answer, 1, 10000);
        if (!parsed)
            return UsageError("scan", "--answer-time: 1..10000 ms");
        plan.AnswerTime = std::chrono::milliseconds(*parsed);
    }
    plan.FirstOnly = arguments.Has("first");
    plan.DriverParity = LinkStartOf(connection).DriverParity;
    if (TakesTimeoutFromInitBlock(data.InterfaceKind)) {
        // One timeout serves the whole scan, so it is worked out for the slowest speed in the
        // plan. It must be stored before OpenBus gets the connection.
        const auto slowest = *std::min_element(plan.Speeds.begin(), plan.Speeds.end());
        connection.Data.UdpTimeout =
            static_cast<std::uint32_t>(ScanTimeoutMs(data.InterfaceKind, slowest, plan.AnswerTime));
    }

    if (const int opened = OpenBus(connection); opened != ExitCode::Success)
        return opened;
    CatchInterrupt();
    // Decided by standard error, where the progress goes, so piping the result elsewhere keeps the
    // bar.
    const bool bar = ::isatty(STDERR_FILENO) == 1;
    TBusScanHooks hooks;
    if (bar)
        hooks.Progress = DrawBar;
    else
        hooks.Progress = SpeedLines(plan.Speeds.size());
    hooks.StopRequested = Interrupted;
    const TBusScanResult result = ScanBus(data.InterfaceKind, data.LinkHandle, plan, hooks);
    // Closed before anything is printed and whatever the outcome of the scan.
    Disconnect(connection);
    if (bar)
        std::fputs("\n", stderr);

    for (const TSkippedSpeed &skipped : result.SkippedSpeeds)
        std::cerr << "kvctl: " << skipped.Baud << " Bd skipped: " << skipped.Code << ": " << skipped.Text
                  << '\n';
    // Printed before the outcome is looked at, so modules found before a link error or Ctrl-C are
    // still shown.
    if (arguments.Has("json"))
        PrintJson(result.Found);
    else
        PrintTable(result.Found);
    if (result.Outcome == TBusScanOutcome::LinkError)
        return ReportLinkFailure(result.ErrorCode, result.ErrorText,
                                 "address " + std::to_string(result.ErrorAddress) + " at " +
                                     std::to_string(result.ErrorBaud) + " Bd");
    // An interrupted scan has no exit code of its own; as after a full scan, the code depends on
    // whether a module was found.
    if (result.Outcome == TBusScanOutcome::Stopped)
        std::cerr << "kvctl: scan interrupted\n";
    return result.Found.empty() ? ExitCode::ModuleNotFound : ExitCode::Success;
}
