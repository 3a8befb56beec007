#pragma once

#include "core/TData.h"
#include "link/ModuleCatalogue.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// What the analog input monitor keeps from one tick to the next, for as long as it is open.
struct TAnalogMonitorState {
    std::uint8_t ModuleAddress = 0;                      // copied from TData when shown
    std::array<std::string, AnalogInputCount> UnitTexts; // "V" or "mA", empty until read
    bool UnitsKnown = false;                             // all ranges read in one tick
};

// How a tick reaches its window while it runs; a hook left empty is skipped.
struct TAnalogMonitorHooks {
    std::function<void()> PausePolling;  // before the first exchange: no tick may start meanwhile
    std::function<void()> ResumePolling; // after the last: the next period starts now
    std::function<bool()> StopRequested; // before each request: true ends the tick with NoData
};

enum class TAnalogTickOutcome { NoData, NoLink, LinkError, Completed };

// What the window shows after a tick: the status text after every outcome but NoData, the value
// texts only when the tick read every value, with the values behind them for the trend.
struct TAnalogTickResult {
    TAnalogTickOutcome Outcome = TAnalogTickOutcome::NoData;
    std::string StatusText;                                // UTF-8, beginning with a blank
    std::uint8_t ErrorCode = 0;                            // of the exchange that failed
    std::array<std::string, AnalogInputCount> ValueTexts;  // AIN0..AIN7
    int InputCount = 0;                                    // inputs read: 4 or 8
    std::array<float, AnalogInputCount> Values{};          // in the unit shown
    std::array<std::uint8_t, AnalogInputCount> Decimals{}; // places shown
};

// Four inputs on the KV-230 and KV-232, eight on every other module.
int AnalogInputCountOf(const std::string &moduleName);

// One polling tick: reads the ranges until all are known, then every value. A module with four
// inputs shows "---      " for AIN4..AIN7. A failing exchange ends the tick with the driver's
// text and no values, and the ranges are read again from AIN0 unless they were all known.
TAnalogTickResult AnalogMonitorTick(const TData *data, TAnalogMonitorState &state, char decimalSeparator,
                                    const TAnalogMonitorHooks &hooks);
