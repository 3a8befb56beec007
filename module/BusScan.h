#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Searching one interface for modules whose address and speed are unknown: every address is
// asked for its identity at every speed, on a link that is open already.

// The nine speeds of the connection dialog, the commonest first, so that a first-only search
// ends soon.
std::vector<std::int32_t> CommonestSpeedsFirst();
// The slowest speeds cost most per silent address (256 addresses at 600 Bd nearly two minutes);
// a search tries them only when asked to.
inline constexpr std::int32_t SlowestSpeedSearchedByDefault = 2400;
// What a search tries unless told otherwise: CommonestSpeedsFirst from 2400 Bd up.
std::vector<std::int32_t> DefaultSearchSpeeds();

// A module answers within this time after the request has left the line (its own processing
// and, for the LAN converter, the round trip on the network). A search waits this long beyond
// the wire time before it takes an address as silent.
inline constexpr std::chrono::milliseconds DefaultAnswerTime{20};

// The time one identify exchange takes on the bus at this speed: request and reply frames of
// the interface kind's framing (and the Modbus silent interval).
std::chrono::microseconds ExchangeWireTime(std::uint8_t kind, std::int32_t baud);
// How long a search waits for one address: the wire time plus the answer time, whole ms.
std::int32_t ScanTimeoutMs(std::uint8_t kind, std::int32_t baud, std::chrono::milliseconds answerTime);
// The reply timeout handed to the driver for that wait. A serial driver adds the frames' wire
// time to its timeout itself; the LAN driver takes its timeout from the Init block, which the
// caller fills with ScanTimeoutMs.
std::int32_t ScanDriverTimeoutMs(std::uint8_t kind, std::int32_t baud, std::chrono::milliseconds answerTime);

struct TBusScanPlan {
    std::vector<std::uint8_t> Addresses; // asked in this order
    std::vector<std::int32_t> Speeds;    // Bd, tried in this order
    std::int32_t DriverParity = 0;       // the driver's code: 0 none, 1 even, 2 odd
    std::chrono::milliseconds AnswerTime = DefaultAnswerTime;
    bool FirstOnly = false; // end at the first module found
};

struct TBusScanFound {
    std::uint8_t Address = 0;
    std::int32_t Baud = 0;
    std::string ModuleName;     // UTF-8; empty when the module answered but refused or broke off
    std::uint8_t ErrorCode = 0; // of the identification: 0, the module's refusal, or no reply
};

// The module answered the search but its identification found no reply: nothing, garbled or
// foreign frames, which is no refusal.
bool IdentificationUnanswered(const TBusScanFound &found);

struct TBusScanProgress {
    std::size_t Step = 0;  // addresses done at all speeds so far, 1..Steps
    std::size_t Steps = 0; // addresses × speeds
    std::int32_t Baud = 0;
    std::uint8_t Address = 0;
    std::size_t Found = 0;
};

// How a search reaches whoever runs it; a hook left empty is skipped.
struct TBusScanHooks {
    std::function<void(const TBusScanProgress &)> Progress; // after each address
    std::function<void(const TBusScanFound &)> Found;       // as soon as a module is identified
    std::function<bool()> StopRequested;                    // asked before each address
};

enum class TBusScanOutcome { Completed, FoundFirst, Stopped, LinkError };

struct TSkippedSpeed {
    std::int32_t Baud = 0;
    std::int32_t Code = 0; // SetConfig's refusal
    std::string Text;
};

struct TBusScanResult {
    TBusScanOutcome Outcome = TBusScanOutcome::Completed;
    std::vector<TBusScanFound> Found; // in the order found
    std::vector<TSkippedSpeed> SkippedSpeeds;
    std::int32_t ErrorCode = 0; // the failure of the interface that ended a LinkError search
    std::string ErrorText;
    std::uint8_t ErrorAddress = 0; // the address and speed asked when it failed
    std::int32_t ErrorBaud = 0;
};

// Searches the bus behind an open link. Each speed is set with one attempt per request and
// the search timeout, so a silent address costs one wait. A module that answers is identified
// with the link's usual attempts and reply timeout for the speed, which leave room for a USB
// adapter's latency, and the search settings are set again after it. An address found is not asked again
// at the other speeds. A speed the driver refuses is skipped; a fault of the interface itself
// (not a silent, garbled or foreign reply) ends the search. The link is left at the last
// speed tried: the caller sets its own line settings again.
TBusScanResult ScanBus(std::uint8_t kind, std::int32_t handle, const TBusScanPlan &plan,
                       const TBusScanHooks &hooks = {});
