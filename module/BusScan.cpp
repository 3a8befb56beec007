/*
 * Searches an open link for modules by asking the planned addresses for their identity at the
 * planned speeds. ScanBus sets the line for a speed, probes the addresses not found yet and sorts
 * each reply code into silence, an answer or a fault of the interface. A module that answers
 * without an error is then identified in full under the usual settings, after which the search
 * settings are restored. The timeout functions turn a speed and an answer time into the wait for
 * one probe.
 */
#include "module/BusScan.h"

#include "abi/DriverCode.h"
#include "abi/WireTime.h"
#include "core/InterfaceKinds.h"
#include "core/TData.h"
#include "link/LinkBinding.h"
#include "link/LinkErrorString.h"
#include "link/LinkJournal.h"
#include "link/ModuleCatalogue.h"
#include "module/ConnectionConversions.h"
#include "module/LinkStartUp.h"
#include "module/ModuleExchange.h"

#include <algorithm>

namespace {

constexpr std::int32_t OneAttempt = 1;
// The attempts of a link set up for work (the tool always passes 2).
constexpr std::int32_t UsualAttempts = 2;

bool Silent(std::int32_t code)
{
    // No module answered this speed: nothing came, only damaged frames, or only replies to
    // someone else.
    return code == DriverCode::Timeout || code == DriverCode::ChecksumError ||
           code == DriverCode::ReplyMismatch;
}

// What remains after success, silence and refusal. A refusal proves that a module is there, so it
// counts as a find and not as a fault.
bool LinkFault(std::int32_t code)
{
    return code != 0 && !Silent(code) && !IsModuleRefusal(code);
}

} // namespace

bool IdentificationUnanswered(const TBusScanFound &found)
{
    return Silent(found.ErrorCode);
}

std::vector<std::int32_t> CommonestSpeedsFirst()
{
    return {9600, 19200, 115200, 57600, 38400, 4800, 2400, 1200, 600};
}

std::vector<std::int32_t> DefaultSearchSpeeds()
{
    std::vector<std::int32_t> speeds = CommonestSpeedsFirst();
    // Drops 1200 and 600 and keeps the order of the other seven.
    std::erase_if(speeds, [](std::int32_t baud) { return baud < SlowestSpeedSearchedByDefault; });
    return speeds;
}

std::chrono::microseconds ExchangeWireTime(std::uint8_t kind, std::int32_t baud)
{
    // A request and its reply; the LAN converter sends the serial frames on its bus.
    const auto rate = static_cast<std::uint32_t>(baud);
    if (!UsesModbusFraming(kind))
        return Wire::WireTime(2 * Wire::Vexlink2FrameBytes, Wire::Vexlink2CharacterBits, rate);
    return Wire::ModbusWireTime(2 * Wire::ModbusFrameBytes, Wire::ModbusCharacterBits, rate);
}

std::int32_t ScanTimeoutMs(std::uint8_t kind, std::int32_t baud, std::chrono::milliseconds answerTime)
{
    const auto wait = ExchangeWireTime(kind, baud) + answerTime;
    // Rounded up, since a shorter wait could miss a reply that comes just in time: 16700 µs on the
    // wire and 20 ms for the answer make 36.7 ms, so 37.
    return static_cast<std::int32_t>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

std::int32_t ScanDriverTimeoutMs(std::uint8_t kind, std::int32_t baud, std::chrono::milliseconds answerTime)
{
    if (TakesTimeoutFromInitBlock(kind))
        return ScanTimeoutMs(kind, baud, answerTime);
    // An answer time of 0 still gives 1 ms, so the driver is not handed a timeout of zero.
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(answerTime.count()));
}

TBusScanResult ScanBus(std::uint8_t kind, std::int32_t handle, const TBusScanPlan &plan,
                       const TBusScanHooks &hooks)
{
    TBusScanResult result;
    TBusScanProgress progress;
    progress.Steps = plan.Addresses.size() * plan.Speeds.size();
    // Indexed by the address, a byte, so 256 entries cover every value. It lives outside the loop
    // over the speeds, which is what carries a find over to the next speed.
    std::vector<bool> known(256, false);

    const auto endWithLinkError = [&](std::int32_t code, std::uint8_t address, std::int32_t baud) {
        result.Outcome = TBusScanOutcome::LinkError;
        result.ErrorCode = code;
        result.ErrorText = LinkErrorString(kind, code);
        result.ErrorAddress = address;
        result.ErrorBaud = baud;
        return result;
    };

    for (const std::int32_t baud : plan.Speeds) {
        // Needed twice: before the first probe of a speed and again after an identification has
        // changed the settings.
        const auto setSearch = [&] {
            return LinkSetConfig(kind, handle, baud, ScanDriverTimeoutMs(kind, baud, plan.AnswerTime),
                                 OneAttempt, plan.DriverParity);
        };
        const std::int32_t configured = setSearch();
        if (configured != 0) {
            result.SkippedSpeeds.push_back({baud, configured, LinkErrorString(kind, configured)});
            // The addresses of a skipped speed count as done, so that Step can still reach Steps:
            // with 10 addresses, a refusal of the second speed takes it from 10 to 20.
            progress.Step += plan.Addresses.size();
            continue;
        }
        progress.Baud = baud;
        for (const std::uint8_t address : plan.Addresses) {
            if (hooks.StopRequested && hooks.StopRequested()) {
                result.Outcome = TBusScanOutcome::Stopped;
                return result;
            }
            ++progress.Step;
            progress.Address = address;
            if (!known[address]) {
                const TModuleTarget target{kind, handle, address};
                // The lambda limits the life of the probing object to this one request; the
                // identification further down runs without it.
                const TModuleReply probe = [&] {
                    const TJournalProbing probing;
                    return RequestModule(target, Command::Identify, IdentifyPart::TypeNameStart);
                }();
                if (LinkFault(probe.ErrorCode))
                    return endWithLinkError(probe.ErrorCode, address, baud);
                if (!Silent(probe.ErrorCode)) {
                    TBusScanFound found{address, baud, {}, probe.ErrorCode};
                    if (probe.ErrorCode == 0) {
                        // The search's one short wait suits a silent address, not a module
                        // whose adapter holds its reply back for a latency timer.
                        LinkSetConfig(kind, handle, baud, SpeedCodeToTimeout(BaudToSpeedCode(baud)),
                                      UsualAttempts, plan.DriverParity);
                        TIdentity identity = IdentifyModule(target);
                        found.ErrorCode = identity.ErrorCode;
                        found.ModuleName = std::move(identity.ModuleName);
                        // Without the search settings the remaining addresses would be asked with
                        // the usual attempts and timeout, so a failure here ends the search.
                        if (const std::int32_t again = setSearch(); again != 0)
                            return endWithLinkError(again, address, baud);
                    }
                    known[address] = true;
                    result.Found.push_back(found);
                    if (hooks.Found)
                        hooks.Found(found);
                }
            }
            // Reached for an address skipped as known too, because Step has counted it.
            progress.Found = result.Found.size();
            if (hooks.Progress)
                hooks.Progress(progress);
            // Comes after the hooks, so that the caller has heard of the find and of the step
            // before the search ends.
            if (plan.FirstOnly && !result.Found.empty()) {
                result.Outcome = TBusScanOutcome::FoundFirst;
                return result;
            }
        }
    }
    // The outcome is still the default, Completed, also when nothing was found or every speed was
    // skipped.
    return result;
}
