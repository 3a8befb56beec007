#include "gate/BusGateway.h"

#include "gate/ChangeFilter.h"
#include "gate/Payloads.h"
#include "link/LinkBinding.h"
#include "link/LinkJournal.h"
#include "module/AnalogMonitorTick.h"
#include "module/BusScan.h"
#include "module/ConfigFile.h"
#include "module/ConfigTransfer.h"
#include "module/ConnectionConversions.h"
#include "module/DriverInitBlock.h"
#include "module/LinkStartUp.h"
#include "module/WordExchange.h"
#include "platform/IntegerText.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

namespace {

using Steady = std::chrono::steady_clock;
constexpr std::chrono::seconds LinkRetryPause{5};
constexpr std::size_t WritesQueued = 64;

enum class TGroup { Ain, Din, Register };

struct TGroupPlan {
    TGroup Group;
    std::chrono::milliseconds Period;
    Steady::time_point Due;
};

// What the gateway keeps of one module between ticks.
struct TGateModule {
    explicit TGateModule(std::uint8_t address) : Address(address) {}

    std::uint8_t Address;
    TData Data{};
    bool Identified = false;
    bool InfoPublished = false;
    TAnalogMonitorState Ain;
    std::vector<TChangeFilter> AinFilters;
    std::optional<TChangeFilter> DinFilter;
    std::optional<TChangeFilter> RegisterFilter;
    TAnalogTickResult LastAin;
    std::optional<TBitWord> LastDin;
    std::optional<TBitWord> LastRegister;
    int FailedTicks = 0;
    std::optional<bool> PublishedOnline;
};

void Log(const std::string &bus, const std::string &text)
{
    std::cerr << "kvgate: bus " << bus << ": " << text << std::endl;
}

TData BusData(const TBusConfig &bus)
{
    TData data;
    SetDataDefaults(&data);
    data.InterfaceKind = bus.Kind;
    data.ComPortNumber = static_cast<std::uint8_t>(bus.ComPort);
    data.IsaBaseAddress = bus.IsaBase;
    data.IpAddress = bus.IpAddress;
    data.UdpPort = bus.UdpPort;
    data.EuartIndex = bus.Channel;
    data.BaudRate = static_cast<std::uint32_t>(bus.Baud);
    data.Parity = bus.Parity;
    if (bus.TimeoutMs != 0)
        data.UdpTimeout = static_cast<std::uint32_t>(bus.TimeoutMs);
    else if (const auto *description = InterfaceKindDescription(bus.Kind))
        data.UdpTimeout = std::max(data.UdpTimeout, description->MinInitTimeoutMs);
    return data;
}

std::int32_t ReplyTimeoutMs(const TBusConfig &bus)
{
    return bus.TimeoutMs != 0 ? bus.TimeoutMs : SpeedCodeToTimeout(BaudToSpeedCode(static_cast<std::uint32_t>(bus.Baud)));
}

} // namespace

TBusGateway::TBusGateway(const TGateConfig &gate, const TBusConfig &bus) : Gate(gate), Bus(bus) {}

std::string TBusGateway::Root() const
{
    return Gate.TopicRoot + "/" + Gate.Name + "/" + Bus.Name;
}

void TBusGateway::Arrived(const std::string &topic, const std::string &payload)
{
    {
        const std::lock_guard lock(Mutex);
        // A flood of requests must not pile up without end: the oldest are answered as refused.
        if (Writes.size() >= WritesQueued)
            Writes.pop_front();
        Writes.push_back({topic, payload});
    }
    Waiting.notify_one();
}

void TBusGateway::Wake()
{
    Waiting.notify_one();
}

int TBusGateway::Run(TMqttSession &session, const std::atomic<bool> &stop)
{
    const std::string root = Root();
    const TData busData = BusData(Bus);
    const auto waitFor = [&](Steady::time_point until) {
        std::unique_lock lock(Mutex);
        Waiting.wait_until(lock, until, [&] { return stop.load() || !Writes.empty(); });
    };
    const auto serviceFor = [&](Steady::duration pause) {
        const auto until = Steady::now() + pause;
        while (!stop && Steady::now() < until) {
            session.Service(Steady::now());
            waitFor(std::min(until, Steady::now() + std::chrono::milliseconds(100)));
        }
    };
    // Retried until it opens, as a converter may come up after the gateway; 0 once stopped.
    const auto openLink = [&](const TData &data) {
        const TLinkStart start{Bus.Kind,
                               DriverInitBlockOf(Bus.Kind, InterfaceParametersOf(data)),
                               Bus.Baud,
                               ReplyTimeoutMs(Bus),
                               ParityCodeToDriver(Bus.Parity),
                               0};
        std::string lastFailure;
        while (!stop) {
            session.Service(Steady::now());
            const TLinkStartResult opened = OpenLink(start);
            if (opened.Code == 0)
                return opened.Handle;
            const std::string failure =
                "the link does not open: " + std::to_string(opened.Code) + ": " + opened.Text;
            if (failure != lastFailure)
                Log(Bus.Name, failure);
            lastFailure = failure;
            serviceFor(LinkRetryPause);
        }
        return 0;
    };

    std::vector<std::uint8_t> addresses = Bus.Addresses;
    if (Bus.Scan) {
        TBusScanPlan plan;
        for (int address = 0; address <= 255; ++address)
            plan.Addresses.push_back(static_cast<std::uint8_t>(address));
        plan.Speeds = {Bus.Baud};
        plan.DriverParity = ParityCodeToDriver(Bus.Parity);
        // The LAN driver takes its wait from the Init block: the search opens a link of its own
        // with the search's short wait, as kvctl scan does.
        TData scanData = busData;
        if (TakesTimeoutFromInitBlock(Bus.Kind))
            scanData.UdpTimeout = static_cast<std::uint32_t>(ScanTimeoutMs(Bus.Kind, Bus.Baud, plan.AnswerTime));
        std::int32_t scanHandle = openLink(scanData);
        if (scanHandle == 0)
            return 0;
        TBusScanHooks hooks;
        hooks.StopRequested = [&] {
            session.Service(Steady::now());
            return stop.load();
        };
        const TBusScanResult scanned = ScanBus(Bus.Kind, scanHandle, plan, hooks);
        for (const TBusScanFound &found : scanned.Found)
            addresses.push_back(found.Address);
        Log(Bus.Name, "the scan found " + std::to_string(addresses.size()) + " modules");
        LinkClose(Bus.Kind, scanHandle);
    }
    std::int32_t handle = openLink(busData);
    if (handle == 0)
        return 0;

    const auto now = Steady::now();
    std::vector<std::unique_ptr<TGateModule>> modules;
    for (const std::uint8_t address : addresses) {
        auto module = std::make_unique<TGateModule>(address);
        module->Data = busData;
        module->Data.LinkHandle = handle;
        module->Data.Connected = true;
        module->Data.ModuleAddress = address;
        module->Ain.ModuleAddress = address;
        for (int n = 0; n < AnalogInputCount; ++n)
            module->AinFilters.emplace_back(Bus.Deadband[n], Gate.MaxAge);
        module->DinFilter.emplace(0, Gate.MaxAge);
        module->RegisterFilter.emplace(0, Gate.MaxAge);
        modules.push_back(std::move(module));
    }
    std::vector<TGroupPlan> groups;
    for (const auto &[group, period] : {std::pair{TGroup::Ain, Bus.AinPeriod}, std::pair{TGroup::Din, Bus.DinPeriod},
                                        std::pair{TGroup::Register, Bus.StatusPeriod}})
        if (period.count() != 0)
            groups.push_back({group, period, now});
    auto linkDue = now;

    const auto writable = [&](std::uint8_t address) {
        return std::find(Bus.DoutWritable.begin(), Bus.DoutWritable.end(), address) != Bus.DoutWritable.end();
    };
    const auto moduleTopic = [&](const TGateModule &module) { return root + "/" + std::to_string(module.Address); };

    // Identity and settings, retained, once the module has answered.
    const auto identify = [&](TGateModule &module) {
        const TIdentity identity = IdentifyModule(TargetOf(module.Data));
        if (identity.ErrorCode != 0)
            return false;
        module.Data.ModuleName = identity.ModuleName;
        module.Identified = true;
        TModuleInfo info{Bus.Name, module.Address, identity.ModuleName, AnalogInputCountOf(identity.ModuleName),
                         std::nullopt, writable(module.Address)};
        TModuleConfig config = DefaultModuleConfig();
        const std::vector<TConfigStep> steps = KnownSettingsSteps();
        const TTransferUi quiet{[](const std::string &) {}, [] {}, {}};
        if (ReadConfiguration(&module.Data, steps, config, quiet) == TTransferOutcome::Completed)
            info.Config = config;
        session.Publish(moduleTopic(module) + "/info", InfoPayload(info, TGateClock::now()), true);
        module.InfoPublished = true;
        return true;
    };

    const auto noteTick = [&](TGateModule &module, bool good) {
        module.FailedTicks = good ? 0 : module.FailedTicks + 1;
        const bool online = module.FailedTicks < Gate.FailedTicks && module.Identified;
        if (module.PublishedOnline == online)
            return;
        if (!online && module.PublishedOnline) {
            // The last values stay, marked bad, so that nobody takes them for fresh.
            const auto time = TGateClock::now();
            const auto steady = Steady::now();
            for (int n = 0; n < module.LastAin.InputCount; ++n)
                if (module.AinFilters[n].Take(module.LastAin.Values[n], false, steady))
                    session.Publish(moduleTopic(module) + "/ain/" + std::to_string(n),
                                    AnalogPayload(module.LastAin.Values[n], module.LastAin.Decimals[n],
                                                  module.Ain.UnitTexts[n], time, false),
                                    false);
            if (module.LastDin && module.DinFilter->Take(WordValue(*module.LastDin), false, steady))
                session.Publish(moduleTopic(module) + "/din", DigitalInputsPayload(*module.LastDin, time, false), false);
            if (module.LastRegister && module.RegisterFilter->Take(WordValue(*module.LastRegister), false, steady))
                session.Publish(moduleTopic(module) + "/register",
                                StatusRegisterPayload(*module.LastRegister, time, false), false);
        }
        // Offline only after the module was known, or after the failed ticks of a first attempt.
        if (online || module.PublishedOnline || module.FailedTicks >= Gate.FailedTicks) {
            session.Publish(moduleTopic(module) + "/status", online ? "online" : "offline", true);
            module.PublishedOnline = online;
            Log(Bus.Name, "module " + std::to_string(module.Address) + (online ? " online" : " offline"));
        }
    };

    const auto tick = [&](TGateModule &module, TGroup group) {
        if (!module.Identified && !identify(module)) {
            noteTick(module, false);
            return;
        }
        const auto time = TGateClock::now();
        const auto steady = Steady::now();
        const std::string topic = moduleTopic(module);
        bool good = false;
        switch (group) {
        case TGroup::Ain: {
            const TAnalogTickResult result = AnalogMonitorTick(&module.Data, module.Ain, '.', {});
            good = result.Outcome == TAnalogTickOutcome::Completed;
            if (!good)
                break;
            module.LastAin = result;
            for (int n = 0; n < result.InputCount; ++n)
                if (module.AinFilters[n].Take(result.Values[n], true, steady))
                    session.Publish(topic + "/ain/" + std::to_string(n),
                                    AnalogPayload(result.Values[n], result.Decimals[n], module.Ain.UnitTexts[n],
                                                  time, true),
                                    false);
            break;
        }
        case TGroup::Din: {
            const TWordRead read = ReadDigitalInputs(TargetOf(module.Data));
            good = read.Good;
            if (good && module.DinFilter->Take(WordValue(read.Word), true, steady))
                session.Publish(topic + "/din", DigitalInputsPayload(read.Word, time, true), false);
            if (good)
                module.LastDin = read.Word;
            break;
        }
        case TGroup::Register: {
            const TWordRead read = ReadStatusRegister(TargetOf(module.Data));
            good = read.Good;
            if (good && module.RegisterFilter->Take(WordValue(read.Word), true, steady))
                session.Publish(topic + "/register", StatusRegisterPayload(read.Word, time, true), false);
            if (good)
                module.LastRegister = read.Word;
            break;
        }
        }
        noteTick(module, good);
    };

    const auto serveWrites = [&] {
        std::deque<TWriteRequest> writes;
        {
            const std::lock_guard lock(Mutex);
            writes.swap(Writes);
        }
        for (const TWriteRequest &write : writes) {
            const std::string prefix = root + "/";
            const std::string suffix = "/dout/set";
            const std::string middle = write.Topic.substr(prefix.size(), write.Topic.size() - prefix.size() - suffix.size());
            const auto address = ParseNumberList(middle, 0, 255);
            if (!address || address->size() != 1 || std::to_string(address->front()) != middle)
                continue;
            const std::string resultTopic = prefix + middle + "/dout/result";
            const auto time = TGateClock::now();
            const auto word = ParseDoutRequest(write.Payload);
            const auto module = std::find_if(modules.begin(), modules.end(),
                                             [&](const auto &m) { return m->Address == address->front(); });
            if (!writable(static_cast<std::uint8_t>(address->front())) || module == modules.end()) {
                Log(Bus.Name, "refused a write of the outputs of module " + middle + ": not allowed");
                session.Publish(resultTopic,
                                DoutResultPayload(word, false, "writes to this module are not allowed", time), false);
                continue;
            }
            if (!word) {
                session.Publish(resultTopic,
                                DoutResultPayload(std::nullopt, false, "not a word: 513, 0x201 or {\"v\": 513}", time),
                                false);
                continue;
            }
            const std::string text = WriteDigitalOutputs(TargetOf((*module)->Data), WordOfValue(*word));
            const bool written = text == OutputsWrittenText;
            session.Publish(resultTopic, DoutResultPayload(word, written, text.substr(1), TGateClock::now()), false);
        }
    };

    while (!stop) {
        session.Service(Steady::now());
        serveWrites();
        const auto current = Steady::now();
        for (TGroupPlan &plan : groups) {
            if (current < plan.Due)
                continue;
            for (auto &module : modules) {
                if (stop)
                    break;
                tick(*module, plan.Group);
                serveWrites();
            }
            // A fixed rate; a bus slower than its period is not asked to catch up.
            plan.Due = std::max(plan.Due + plan.Period, Steady::now());
        }
        if (Steady::now() >= linkDue) {
            const TGateCounters counters{session.Published(), session.Dropped(), session.Connects()};
            session.Publish(root + "/link", LinkPayload(JournalCounters(), counters, TGateClock::now()), true);
            linkDue = Steady::now() + Gate.LinkPeriod;
        }
        auto next = linkDue;
        for (const TGroupPlan &plan : groups)
            next = std::min(next, plan.Due);
        // Woken early for a write or stop; the broker session is served at least every 100 ms.
        waitFor(std::min(next, Steady::now() + std::chrono::milliseconds(100)));
    }
    for (auto &module : modules)
        if (module->PublishedOnline)
            session.Publish(moduleTopic(*module) + "/status", "offline", true);
    LinkClose(Bus.Kind, handle);
    return 0;
}
