#pragma once

#include "core/TModuleConfig.h"
#include "gate/DoutCommands.h"
#include "gate/Scaling.h"
#include "link/LinkJournal.h"
#include "module/BitWord.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The JSON texts the gateway publishes. Times are ISO 8601 local time with the offset; "q" is
// "good" for a value just read and "bad" for the last one read before its module fell silent.

using TGateClock = std::chrono::system_clock;

// {"v": 4.013, "unit": "mA", "t": ..., "q": "good"}: the value as the analog monitor shows it,
// its digits and places, with a point. With a tag, "tag" after "unit". With a scale in the unit
// measured, "v" and "unit" are the engineering value, "raw" and "raw_unit" the measured one, and
// a value clamped at an end of the scale has "q" "over range" or "under range" (unless bad).
std::string AnalogPayload(float value, int decimals, const std::string &unit, const TInputNames &names,
                          TGateClock::time_point time, bool good);
// {"v": 513, "hex": "0x00000201", "t": ..., "q": ...}, bit k of v is DIN k.
std::string DigitalInputsPayload(const TBitWord &word, TGateClock::time_point time, bool good);
// The same with the named bits: "bits": {"FN": 0, "PRF": 0, "PWR": 1, "RST": 1, "ERR24": 0}.
std::string StatusRegisterPayload(const TBitWord &word, TGateClock::time_point time, bool good);

struct TModuleInfo {
    std::string Bus;
    std::uint8_t Address = 0;
    std::string ModuleName; // "KV-430   v.1.05"
    int InputCount = 0;
    std::optional<TModuleConfig> Config; // when it could be read
    bool DoutWritable = false;
};
std::string InfoPayload(const TModuleInfo &info, TGateClock::time_point time);

// The outcome of one set of the digital outputs asked for through …/dout/set:
// {"v": 513, "written": true, "reason": "written", "t": ...}, with "code" (the driver's) for the
// reasons link and module; "v" is null when the set was not a word.
std::string DoutResultPayload(const TDoutAnswer &answer, TGateClock::time_point time);

struct TGateCounters {
    std::uint64_t Published = 0;
    std::uint64_t Dropped = 0; // let go by the buffer while the broker was away
    std::uint64_t Connects = 0;
};
std::string LinkPayload(const TLinkCounters &link, const TGateCounters &gate, TGateClock::time_point time);

// A word asked for on …/dout/set: 513, 0x201 or {"v": 513}; nothing for anything else.
std::optional<std::uint32_t> ParseDoutRequest(const std::string &payload);

std::uint32_t WordValue(const TBitWord &word);
TBitWord WordOfValue(std::uint32_t value);
