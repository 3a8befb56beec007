/*
 * Runs one bus: polls its modules in turn, publishes their values and states over MQTT, and writes
 * the digital outputs that clients ask for. TBusGateway holds what lasts beyond the polling, above
 * all the queue of waiting sets: Arrived fills it and ServeSets empties it. Its Run hands the bus
 * to a TBusRun, which opens the link and loops over the groups of values; Poll leads to Tick, and
 * change filters decide what is published. Serve is called between the exchanges, so that sessions
 * and sets do not wait for a whole round. Retained state is kept in each TGateModule and sent
 * again after a new connection.
 */
#include "gate/BusGateway.h"

#include "abi/DriverCode.h"
#include "gate/ChangeFilter.h"
#include "gate/Metrics.h"
#include "gate/Payloads.h"
#include "gate/PollBackoff.h"
#include "link/LinkBinding.h"
#include "link/LinkJournal.h"
#include "link/ModuleCatalogue.h"
#include "module/AnalogMonitorTick.h"
#include "module/BusScan.h"
#include "module/ConfigFile.h"
#include "module/ConfigTransfer.h"
#include "module/ConnectionConversions.h"
#include "module/DriverInitBlock.h"
#include "module/LinkStartUp.h"
#include "module/WordExchange.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <sys/socket.h>

namespace {

using Steady = std::chrono::steady_clock;
constexpr std::chrono::seconds LinkRetryPause{5};
// The longest single wait of the loops below, so an idle bus still services its sessions about ten
// times a second.
constexpr std::chrono::milliseconds ServicePause{100};
constexpr std::chrono::seconds MetricsPeriod{1};
// Used both to build the subscription and to cut the module out of an arriving topic, so the two
// cannot drift apart.
const std::string SetSuffix = "/dout/set";

enum class TGroup { Ain, Din, Register };

// One group of values with its own period; Due is the earliest time of its next round over all
// modules.
struct TGroupPlan {
    TGroup Group;
    std::chrono::milliseconds Period;
    Steady::time_point Due;
};

// What the gateway keeps of one module between ticks.
struct TGateModule {
    // Starts from a copy of the bus record and puts the module's own address in. Run passes handle
    // 0, as the modules are made before the link opens, and fills in the real one later. The two
    // word filters have a deadband of 0; each analog input has its own.
    TGateModule(std::uint8_t address, const TData &bus, std::int32_t handle, const TBusConfig &config,
                const TGateConfig &gate)
        : Address(address), Data(bus), DinFilter(0, gate.MaxAge), RegisterFilter(0, gate.MaxAge),
          Backoff(gate.OfflineBackoff)
    {
        Data.LinkHandle = handle;
        Data.Connected = true;
        Data.ModuleAddress = address;
        Ain.ModuleAddress = address;
        for (int n = 0; n < AnalogInputCount; ++n) {
            AinFilters.emplace_back(config.Deadband[n], gate.MaxAge);
            Names[n] = InputNamesOf(config, address, n);
        }
    }

    std::uint8_t Address;
    TData Data;
    // Set by the first successful Identify and not cleared again: a module that comes back from
    // offline keeps the name and Info read then.
    bool Identified = false;
    TAnalogMonitorState Ain;
    std::vector<TChangeFilter> AinFilters;
    std::array<TInputNames, AnalogInputCount> Names;
    std::array<bool, AnalogInputCount> ScaleUnitRefused{}; // logged once
    TChangeFilter DinFilter;
    TChangeFilter RegisterFilter;
    // The last good readings, also those the filters held back; NoteTick publishes them once more
    // as bad when the module goes offline.
    TAnalogTickResult LastAin;
    std::optional<TBitWord> LastDin;
    std::optional<TBitWord> LastRegister;
    // Failures in a row over all groups together, held at the configured limit; one good tick sets
    // it to 0.
    int FailedTicks = 0;
    TPollBackoff Backoff; // active once the module is offline
    // The module's retained state as last decided: published at once while the broker is
    // there, and again after every connection.
    std::optional<bool> PublishedOnline;
    // The info payload as sent, kept for the next connection; empty until the module is
    // identified.
    std::string Info;
    std::vector<TDiscoveryMessage> Discovery; // once identified and its units known
};

void Log(const std::string &bus, const std::string &text)
{
    std::cerr << "kvgate: bus " << bus << ": " << text << std::endl;
}

// The defaults come first and the configuration overwrites them. A configured timeout is taken as
// it is; with 0, the default is raised to the minimum of the interface kind where it lies below
// that.
TData BusData(const TBusConfig &bus)
{
    TData data;
    SetDataDefaults(&data);
    data.InterfaceKind = bus.Kind;
    data.ComPortNumber = static_cast<std::uint8_t>(bus.ComPort);
    data.IsaBaseAddress = bus.IsaBase;
    data.IpAddress = bus.IpAddress;
    data.IpVersion = bus.IpVersion;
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

// With no timeout configured, the wait follows from the baud rate.
std::int32_t ReplyTimeoutMs(const TBusConfig &bus)
{
    return bus.TimeoutMs != 0 ? bus.TimeoutMs
                              : SpeedCodeToTimeout(BaudToSpeedCode(static_cast<std::uint32_t>(bus.Baud)));
}

// The Init block of a LAN kind points into record, so record has to outlive the result.
TLinkStart LinkStartOf(const TBusConfig &bus, const TData &record)
{
    return {bus.Kind,
            DriverInitBlockOf(bus.Kind, InterfaceParametersOf(record)),
            bus.Baud,
            ReplyTimeoutMs(bus),
            ParityCodeToDriver(bus.Parity),
            0};
}

// One run of a bus: its link, its modules and their groups.
class TBusRun {
public:
    // The arguments are kept as references and must outlive the run. Start is built from
    // BusRecord, which is why that member is declared, and so initialised, first.
    TBusRun(const TGateConfig &gate, const TBusConfig &bus, TBusGateway &gateway, TMqttSession &session,
            TMqttSession &commands, const std::atomic<bool> &stop)
        : Gate(gate), Bus(bus), Gateway(gateway), Session(session), Commands(commands), Stop(stop),
          Root(gateway.Root()), BusRecord(BusData(bus)), Start(LinkStartOf(bus, BusRecord))
    {
    }

    int Run()
    {
        // A scan runs while there are no modules yet, on a link it closes itself before the
        // polling link is opened.
        std::vector<std::uint8_t> addresses = Bus.Scan ? ScanAddresses() : Bus.Addresses;
        // Made before the link opens, so that OpenLinkRetrying can report them offline while it
        // keeps failing.
        for (const std::uint8_t address : addresses)
            Modules.push_back(std::make_unique<TGateModule>(address, BusRecord, 0, Bus, Gate));
        Handle = OpenLinkRetrying(BusRecord);
        // Zero comes back only when the run is stopped, so there is no link to close.
        if (Handle == 0)
            return 0;
        const auto start = Steady::now();
        for (auto &module : Modules)
            module->Data.LinkHandle = Handle;
        // A period of 0 leaves the group out. The others are all due at the start, so the first
        // pass of the loop polls each of them.
        for (const auto &[group, period] :
             {std::pair{TGroup::Ain, Bus.AinPeriod}, std::pair{TGroup::Din, Bus.DinPeriod},
              std::pair{TGroup::Register, Bus.StatusPeriod}})
            if (period.count() != 0)
                Groups.push_back({group, period, start});
        auto linkDue = start;
        auto metricsDue = start;
        while (!Stop) {
            Serve();
            for (TGroupPlan &plan : Groups) {
                // Due moves on from its old value, not from the end of the round, so the rate does
                // not drift. With a period of 1 s and a round due at 0 s, one that ends at 0.3 s
                // is followed by the next at 1 s; one that ends at 2.5 s is followed at once, and
                // the rounds missed are dropped.
                if (Steady::now() < plan.Due)
                    continue;
                for (auto &module : Modules) {
                    if (Stop)
                        break;
                    // Serve follows every module, so a waiting set is held up by one module's
                    // exchanges and not by the whole round.
                    Poll(*module, plan.Group);
                    Serve();
                }
                // A fixed rate; a bus slower than its period is not asked to catch up.
                plan.Due = std::max(plan.Due + plan.Period, Steady::now());
            }
            // Unlike the groups, this counts from the time of publishing. The counters go out with
            // the first pass too, as linkDue starts at the start time.
            if (Steady::now() >= linkDue) {
                const TGateCounters counters{Session.Published(), Session.Dropped(), Session.Connects()};
                Session.Publish(Root + "/link",
                                LinkPayload(JournalCounters(Bus.Kind, Handle), counters, TGateClock::now()),
                                true);
                linkDue = Steady::now() + Gate.LinkPeriod;
            }
            // A negative descriptor means that nobody collects metrics; then metricsDue must stay
            // out of the next wake-up as well, or its old time would keep the loop from waiting.
            if (Gateway.MetricsFd() >= 0 && Steady::now() >= metricsDue) {
                SendMetrics();
                metricsDue = Steady::now() + MetricsPeriod;
            }
            auto next = Gateway.MetricsFd() >= 0 ? std::min(linkDue, metricsDue) : linkDue;
            for (const TGroupPlan &plan : Groups)
                next = std::min(next, plan.Due);
            // Sleeps to the nearest due time but no longer than ServicePause: with nothing due for
            // 400 ms the loop still comes round about every 100 ms to serve the sessions.
            Gateway.WaitUntil(std::min(next, Steady::now() + ServicePause), Stop);
        }
        // Only modules last reported online need the message; the rest are offline on the broker
        // or were never announced.
        for (auto &module : Modules)
            if (module->PublishedOnline.value_or(false))
                Session.Publish(ModuleTopic(*module) + "/status", "offline", true);
        LinkClose(Bus.Kind, Handle);
        return 0;
    }

private:
    // Between exchanges: both sessions, the sets of the outputs, the retained state.
    void Serve()
    {
        Session.Service(Steady::now());
        Commands.Service(Steady::now());
        // Handle is still 0 while the link is being opened and during a scan, which uses a handle
        // of its own. Sets that arrive then are not written, but they do expire and get their
        // answers.
        Gateway.ServeSets(Commands, Handle);
        RepublishState();
        RemoveDiscovery(false);
    }

    void SendMetrics()
    {
        TBusMetrics metrics{Bus.Name,
                            JournalCounters(Bus.Kind, Handle),
                            Session.Published(),
                            Session.Dropped(),
                            Session.Buffered(),
                            Session.Connects(),
                            {}};
        // A module whose state is not decided yet counts as not online.
        for (const auto &module : Modules)
            metrics.Online[module->Address] = module->PublishedOnline.value_or(false);
        const std::string samples = BusSamples(metrics);
        // Whole or not at all, and never waiting: the gateway process serves the last that came.
        send(Gateway.MetricsFd(), samples.data(), samples.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }

    // The config messages kept on the broker for entities the configuration no longer has.
    void RemoveDiscovery(bool again)
    {
        if (!Gate.HomeAssistant)
            return;
        // The number of inputs is known only from the module's name, so a module not yet
        // identified gives no count rather than zero.
        const auto inputCount = [this](std::uint8_t address) -> std::optional<int> {
            for (const auto &module : Modules)
                if (module->Address == address && module->Identified)
                    return AnalogInputCountOf(module->Data.ModuleName);
            return std::nullopt;
        };
        // An empty retained message makes the broker drop the one it keeps under that topic, which
        // is how an entity is removed.
        for (const std::string &topic : Gateway.KeptDiscovery().TakeUnwanted(
                 [&](const std::string &kept) { return BusDiscoveryWanted(Gate, Bus, kept, inputCount); },
                 again))
            Session.Publish(topic, "", true);
    }

    // Home Assistant is told of a module once it is identified and, when its inputs are
    // polled, its units are known.
    void Discover(TGateModule &module)
    {
        // Called after each tick that got past identification; once Discovery is filled it returns
        // here, so the messages are built a single time. Without analog polling the units would
        // never be learnt, so they are not waited for.
        if (!Gate.HomeAssistant || !module.Discovery.empty() || !module.Identified ||
            (Bus.AinPeriod.count() != 0 && !module.Ain.UnitsKnown))
            return;
        TDiscoveredModule discovered{module.Address, module.Data.ModuleName,
                                     AnalogInputCountOf(module.Data.ModuleName), module.Ain.UnitTexts,
                                     module.Names};
        TDiscoveryTopics topics{
            Gate.TopicRoot + "/" + Gate.Name + "/status", Root + "/status", ModuleTopic(module), {}};
        // The same function names the topics the values are published on, so an entity listens
        // where its value appears, with tag topics too.
        for (int n = 0; n < AnalogInputCount; ++n)
            topics.Analog[n] = AnalogTopic(module, n);
        // Kept in the module before publishing: if the broker is away now, RepublishState sends
        // the messages on the next connection.
        module.Discovery = ModuleDiscovery(Gate, Bus, discovered, topics);
        for (const TDiscoveryMessage &message : module.Discovery)
            PublishState(message.Topic, message.Payload);
        // Identification changes what inputCount answers for this module, so the kept topics are
        // gone through with again set.
        RemoveDiscovery(true);
    }

    // Waits in slices of at most ServicePause, so a pause of 5 s is about 50 rounds of Serve, and
    // a stop ends it after the current slice.
    void ServiceFor(Steady::duration pause)
    {
        const auto until = Steady::now() + pause;
        while (!Stop && Steady::now() < until) {
            Serve();
            Gateway.WaitUntil(std::min(until, Steady::now() + ServicePause), Stop);
        }
    }

    // A module's info and status, retained, only while the broker is there: the buffer for an
    // absent broker drops the oldest messages, so retained state is published afresh after
    // every connection instead (a broker without persistence has forgotten it).
    void PublishState(const std::string &topic, const std::string &payload)
    {
        // A message skipped here is not lost as long as the caller keeps the same state in the
        // module, in Info, PublishedOnline or Discovery, from where RepublishState takes it.
        if (Session.Connected())
            Session.Publish(topic, payload, true);
    }

    void RepublishState()
    {
        // The count of connections serves as a mark: when it goes from 1 to 2, the state is sent
        // once and then not again until it reaches 3. A connection lost and regained between two
        // calls is noticed as well.
        if (!Session.Connected() || Session.Connects() == StateConnects)
            return;
        StateConnects = Session.Connects();
        for (const auto &module : Modules) {
            if (!module->Info.empty())
                PublishState(ModuleTopic(*module) + "/info", module->Info);
            // Tests whether a state was decided at all, not whether it is online; an undecided
            // module gets no status.
            if (module->PublishedOnline)
                PublishState(ModuleTopic(*module) + "/status",
                             *module->PublishedOnline ? "online" : "offline");
            for (const TDiscoveryMessage &message : module->Discovery)
                PublishState(message.Topic, message.Payload);
        }
    }

    // Retried until it opens, as a converter may come up after the gateway; 0 once stopped.
    std::int32_t OpenLinkRetrying(const TData &record)
    {
        // Points into record for a LAN kind, so the caller's record must stay in place while this
        // runs.
        const TLinkStart start = LinkStartOf(Bus, record);
        std::string lastFailure;
        while (!Stop) {
            // Keeps the sessions alive while there is no link, and lets waiting sets expire.
            Serve();
            const TLinkStartResult opened = OpenLink(start);
            if (opened.Code == 0)
                return opened.Handle;
            const std::string failure =
                "the link does not open: " + std::to_string(opened.Code) + ": " + opened.Text;
            // Only a change of the failure is logged. A converter that is off for an hour would
            // otherwise fill the log with up to 720 equal lines, one for each retry.
            if (failure != lastFailure)
                Log(Bus.Name, failure);
            lastFailure = failure;
            // No module can be reached: a status left online by an earlier run must not stay.
            for (auto &module : Modules) {
                // An optional without a value also differs from false, so a module not decided yet
                // is reported offline too. Later rounds find false and publish nothing.
                if (module->PublishedOnline != false) {
                    module->PublishedOnline = false;
                    PublishState(ModuleTopic(*module) + "/status", "offline");
                }
            }
            ServiceFor(LinkRetryPause);
        }
        return 0;
    }

    // Every address at the bus speed. The LAN driver takes its wait from the Init block, so the
    // search runs on a link of its own with the search's short wait, as kvctl scan does.
    std::vector<std::uint8_t> ScanAddresses()
    {
        TBusScanPlan plan;
        // An int, because a std::uint8_t would wrap from 255 to 0 and the loop would never end.
        for (int address = 0; address <= 255; ++address)
            plan.Addresses.push_back(static_cast<std::uint8_t>(address));
        plan.Speeds = {Bus.Baud};
        plan.DriverParity = ParityCodeToDriver(Bus.Parity);
        // A copy, as only the search has the short wait; the polling link is opened from BusRecord
        // with the normal one.
        TData record = BusRecord;
        if (TakesTimeoutFromInitBlock(Bus.Kind))
            record.UdpTimeout =
                static_cast<std::uint32_t>(ScanTimeoutMs(Bus.Kind, Bus.Baud, plan.AnswerTime));
        // A local handle and not the member, so Serve writes no outputs on the search's link.
        std::int32_t handle = OpenLinkRetrying(record);
        if (handle == 0)
            return {};
        TBusScanHooks hooks;
        // The scan asks this hook whether to stop, and the call doubles as the moment to serve the
        // sessions during a long search.
        hooks.StopRequested = [this] {
            Serve();
            return Stop.load();
        };
        std::vector<std::uint8_t> addresses;
        for (const TBusScanFound &found : ScanBus(Bus.Kind, handle, plan, hooks).Found)
            addresses.push_back(found.Address);
        Log(Bus.Name, "the scan found " + std::to_string(addresses.size()) + " modules");
        LinkClose(Bus.Kind, handle);
        return addresses;
    }

    bool Writable(std::uint8_t address) const
    {
        return std::find(Bus.DoutWritable.begin(), Bus.DoutWritable.end(), address) != Bus.DoutWritable.end();
    }

    std::string ModuleTopic(const TGateModule &module) const
    {
        return Root + "/" + std::to_string(module.Address);
    }

    // Identity and settings, retained, once the module has answered.
    bool Identify(TGateModule &module)
    {
        // On failure nothing of the module is changed, so the next tick tries again from the
        // start.
        const TIdentity identity = IdentifyModule(TargetOf(module.Data));
        if (identity.ErrorCode != 0)
            return false;
        module.Data.ModuleName = identity.ModuleName;
        module.Identified = true;
        TModuleInfo info{Bus.Name,
                         module.Address,
                         identity.ModuleName,
                         AnalogInputCountOf(identity.ModuleName),
                         std::nullopt,
                         Writable(module.Address)};
        TModuleConfig config = DefaultModuleConfig();
        // A user interface that shows nothing: the transfer's texts go to empty functions.
        const TTransferUi quiet{[](const std::string &) {}, [] {}, {}};
        // A failed read of the settings does not fail the identification: the info goes out
        // without them. As the module counts as identified already, they are not read again in
        // this run.
        if (ReadConfiguration(&module.Data, KnownSettingsSteps(), config, quiet) ==
            TTransferOutcome::Completed)
            info.Config = config;
        module.Info = InfoPayload(info, TGateClock::now());
        PublishState(ModuleTopic(module) + "/info", module.Info);
        return true;
    }

    // A tag replaces both bus and address: with the tag "boiler" the topic ends in "/tag/boiler",
    // without one, input 0 of module 5 ends in "/5/ain/0" under the bus.
    std::string AnalogTopic(const TGateModule &module, int n) const
    {
        if (Gate.TagTopics && !module.Names[n].Tag.empty())
            return Gate.TopicRoot + "/" + Gate.Name + "/tag/" + module.Names[n].Tag;
        return ModuleTopic(module) + "/ain/" + std::to_string(n);
    }

    void PublishAnalog(TGateModule &module, int n, TGateClock::time_point time, bool good)
    {
        const std::string &unit = module.Ain.UnitTexts[n];
        const auto &scale = module.Names[n].Scale;
        // There is a scale, but none for the unit the module reports, so the units differ. The
        // flag keeps this to one log line for each input.
        if (scale && ScaleFor(module.Names[n], unit) == nullptr && !module.ScaleUnitRefused[n]) {
            // Published as measured: a scale in another unit would give a wrong value.
            Log(Bus.Name, "module " + std::to_string(module.Address) + " ain" + std::to_string(n) +
                              " measures in " + unit + ", its scale in " + scale->MeasuredUnit +
                              ": published unscaled");
            module.ScaleUnitRefused[n] = true;
        }
        // Value and decimals come from LastAin, so Tick has to store a new result there before it
        // calls this.
        Session.Publish(AnalogTopic(module, n),
                        AnalogPayload(module.LastAin.Values[n], module.LastAin.Decimals[n], unit,
                                      module.Names[n], time, good),
                        Gate.RetainValues);
    }

    // good is false only when NoteTick repeats the last word of a module that has gone offline.
    void PublishWord(const TGateModule &module, TGroup group, const TBitWord &word,
                     TGateClock::time_point time, bool good)
    {
        if (group == TGroup::Din)
            Session.Publish(ModuleTopic(module) + "/din", DigitalInputsPayload(word, time, good),
                            Gate.RetainValues);
        else
            Session.Publish(ModuleTopic(module) + "/register", StatusRegisterPayload(word, time, good),
                            Gate.RetainValues);
    }

    // Online after a good tick, offline after the failed ticks in a row; going offline marks
    // the last values bad, so that nobody takes them for fresh.
    void NoteTick(TGateModule &module, bool good)
    {
        // With a limit of 3, failures count 1, 2, 3 and then stay at 3, so the comparisons with
        // the limit hold for every later failure too.
        module.FailedTicks = good ? 0 : std::min(module.FailedTicks + 1, Gate.FailedTicks);
        if (good)
            module.Backoff.Answered();
        else if (module.FailedTicks == Gate.FailedTicks)
            module.Backoff.Unanswered(Steady::now());
        const bool online = module.FailedTicks < Gate.FailedTicks && module.Identified;
        // An undecided state equals neither true nor false, so the first decision always gets past
        // this line.
        if (module.PublishedOnline == online)
            return;
        // A module never seen is reported offline only once its first ticks have failed.
        if (!online && !module.PublishedOnline && module.FailedTicks < Gate.FailedTicks)
            return;
        // Past the return above, a decided state that is not offline must be online, so this is
        // the step from online to offline and runs once for it. The filters are told of the bad
        // value as well, so they know what was published last.
        if (!online && module.PublishedOnline) {
            // Two clocks: this one stamps the payloads, the steady one measures ages in the
            // filters and is not moved by a change of the system time.
            const auto time = TGateClock::now();
            const auto steady = Steady::now();
            for (int n = 0; n < module.LastAin.InputCount; ++n)
                if (module.AinFilters[n].Take(module.LastAin.Values[n], false, steady))
                    PublishAnalog(module, n, time, false);
            if (module.LastDin && module.DinFilter.Take(WordValue(*module.LastDin), false, steady))
                PublishWord(module, TGroup::Din, *module.LastDin, time, false);
            if (module.LastRegister &&
                module.RegisterFilter.Take(WordValue(*module.LastRegister), false, steady))
                PublishWord(module, TGroup::Register, *module.LastRegister, time, false);
        }
        // The bad values go out before the status. If the broker is away, the status is skipped
        // here, and the state stored next is sent on reconnecting.
        PublishState(ModuleTopic(module) + "/status", online ? "online" : "offline");
        module.PublishedOnline = online;
        Log(Bus.Name, "module " + std::to_string(module.Address) + (online ? " online" : " offline"));
    }

    // A module in its back-off is asked only when its pause is over, once and with one attempt;
    // its answer brings it back to its ticks.
    void Poll(TGateModule &module, TGroup group)
    {
        if (module.Backoff.Active()) {
            // Returns without any traffic, so an absent module does not cost the others its
            // timeouts. The pause is one for the whole module, whichever group comes round.
            if (!module.Backoff.Due(Steady::now()))
                return;
            if (!Answers(module)) {
                // The module is offline already, so only the pause is renewed and NoteTick is not
                // needed.
                module.Backoff.Unanswered(Steady::now());
                return;
            }
        }
        Tick(module, group);
    }

    bool Answers(const TGateModule &module)
    {
        // The number of attempts belongs to the link, which all modules share. It has to be put
        // back right after the request, or every later exchange on the bus would have a single
        // attempt.
        SetLinkAttempts(Start, Handle, 1);
        const TModuleReply reply =
            RequestModule(TargetOf(module.Data), Command::Identify, IdentifyPart::TypeNameStart);
        SetLinkAttempts(Start, Handle, LinkStartAttempts);
        // A refusal counts as well: a module that says no is there.
        return reply.ErrorCode == DriverCode::Ok || IsModuleRefusal(reply.ErrorCode);
    }

    void Tick(TGateModule &module, TGroup group)
    {
        // A module not identified yet is asked for its identity first, and a failure counts as a
        // failed tick of whatever group is due.
        if (!module.Identified && !Identify(module)) {
            NoteTick(module, false);
            return;
        }
        bool good = false;
        if (group == TGroup::Ain) {
            TAnalogTickResult result = AnalogMonitorTick(&module.Data, module.Ain, '.', {});
            // Any outcome other than completed is a failed tick, and LastAin keeps the values of
            // the last good one.
            good = result.Outcome == TAnalogTickOutcome::Completed;
            if (good) {
                // Stamped when the tick has read its values.
                const auto time = TGateClock::now();
                const auto steady = Steady::now();
                // Stored before the loop, because PublishAnalog reads the values from here.
                module.LastAin = std::move(result);
                for (int n = 0; n < module.LastAin.InputCount; ++n) {
                    const float value = module.LastAin.Values[n];
                    const TInputScale *scale = ScaleFor(module.Names[n], module.Ain.UnitTexts[n]);
                    // Only the limit is taken from the scaling. The filter gets the value as
                    // measured, so the deadband is in the measured unit, and the limit goes along
                    // as a separate part of its decision. No scale, or one for another unit,
                    // counts as within.
                    const TScaleLimit limit =
                        scale == nullptr ? TScaleLimit::Within : ScaleValue(*scale, value, 0).Limit;
                    if (module.AinFilters[n].Take(value, true, limit, steady))
                        PublishAnalog(module, n, time, true);
                }
            }
        } else {
            const bool inputs = group == TGroup::Din;
            const TWordRead read =
                inputs ? ReadDigitalInputs(TargetOf(module.Data)) : ReadStatusRegister(TargetOf(module.Data));
            good = read.Good;
            if (good) {
                // Each good word is also stored as the last one, published or not, so that going
                // offline marks the newest word bad and not an older one.
                TChangeFilter &filter = inputs ? module.DinFilter : module.RegisterFilter;
                if (filter.Take(WordValue(read.Word), true, Steady::now()))
                    PublishWord(module, group, read.Word, TGateClock::now(), true);
                (inputs ? module.LastDin : module.LastRegister) = read.Word;
            }
        }
        // Before Discover, so a module is reported online before its entities are announced.
        NoteTick(module, good);
        Discover(module);
    }

    const TGateConfig &Gate;
    const TBusConfig &Bus;
    TBusGateway &Gateway;
    TMqttSession &Session;
    // The session that answers to sets go out on. The member of the same name in TBusGateway is
    // something else: the queue of the sets.
    TMqttSession &Commands;
    const std::atomic<bool> &Stop;
    const std::string Root;
    const TData BusRecord; // the Init block of its LAN kind points into it
    const TLinkStart Start;
    // Stays 0 until the polling link is open; ServeSets takes 0 as no link.
    std::int32_t Handle = 0;
    std::vector<std::unique_ptr<TGateModule>> Modules;
    std::vector<TGroupPlan> Groups;
    std::uint64_t StateConnects = 0; // the connection the retained state was last published on
};

} // namespace

// The queue gets the addresses whose outputs may be written and the time a set may wait. The log
// function holds its own copy of the bus name.
TBusGateway::TBusGateway(const TGateConfig &gate, const TBusConfig &bus)
    : Gate(gate), Bus(bus), Commands(bus.DoutWritable, gate.WriteDeadline),
      Refusals([name = bus.Name](const std::string &text) { Log(name, text); })
{
}

std::string TBusGateway::Root() const
{
    return Gate.TopicRoot + "/" + Gate.Name + "/" + Bus.Name;
}

// The plus sign matches exactly one topic level, whatever its text, so the module part of an
// arriving topic need not be a number.
std::string TBusGateway::SetTopics() const
{
    return Root() + "/+" + SetSuffix;
}

void TBusGateway::Arrived(TMqttSession &session, const std::string &topic, std::string_view payload,
                          bool retained)
{
    const std::string prefix = Root() + "/";
    // Strictly longer than both ends together, so at least one character is left for the module
    // and the subtraction below cannot go under zero. The topic is expected to be one that
    // SetTopics matches.
    if (topic.size() <= prefix.size() + SetSuffix.size() || topic.rfind(prefix, 0) != 0)
        return;
    // For "kv/gw/b1/5/dout/set", 19 characters less 9 for the prefix and 9 for the suffix leave 1,
    // which is "5".
    const std::string module = topic.substr(prefix.size(), topic.size() - prefix.size() - SetSuffix.size());
    // An answer comes back only when there is one to give at once; a set that waits is answered by
    // ServeSets, or by Run at the end.
    if (const auto answer = Commands.Arrived(module, payload, retained, Steady::now()))
        Answer(session, *answer);
}

void TBusGateway::ServeSets(TMqttSession &session, std::int32_t handle)
{
    // This and the expiry come before the check of the handle, so refusals are logged and old sets
    // answered even while no link is open.
    Refusals.Flush(Steady::now());
    for (const TDoutAnswer &expired : Commands.Expire(Steady::now()))
        Answer(session, expired);
    if (handle == 0)
        return;
    for (const TDoutSet &set : Commands.TakeFresh(Steady::now())) {
        // Starts out as expired with code 0 and stays so unless the write is tried.
        TDoutAnswer answer{std::to_string(set.Address), set.Word, TDoutReason::Expired, 0};
        // The writes before it took their time: it may have aged meanwhile.
        if (Commands.Fresh(set, Steady::now())) {
            const TWordWrite write =
                WriteDigitalOutputs({Bus.Kind, handle, set.Address}, WordOfValue(set.Word));
            answer.Code = write.ErrorCode;
            // Three outcomes: written, refused by the module itself, or failed on the way to it.
            // The code is kept in each case, but Answer logs it only for the last two.
            answer.Reason = write.Written                      ? TDoutReason::Written
                            : IsModuleRefusal(write.ErrorCode) ? TDoutReason::Module
                                                               : TDoutReason::Link;
        }
        Answer(session, answer);
    }
}

void TBusGateway::WaitUntil(std::chrono::steady_clock::time_point until, const std::atomic<bool> &stop)
{
    Commands.WaitUntil(until, stop);
}

void TBusGateway::Answer(TMqttSession &session, const TDoutAnswer &answer)
{
    // Not retained: a result belongs to one request, and a client that subscribes later must not
    // take it for its own.
    session.Publish(Root() + "/" + answer.Module + "/dout/result",
                    DoutResultPayload(answer, TGateClock::now()), false);
    if (answer.Reason == TDoutReason::Written)
        return;
    const std::string reason = DoutReasonName(answer.Reason);
    // Only these two reasons come with an error code worth showing.
    const bool coded = answer.Reason == TDoutReason::Link || answer.Reason == TDoutReason::Module;
    // The module level is the client's: a bounded, printable part of it goes in the log.
    std::string module = answer.Module.substr(0, 16);
    // The cast matters where char is signed: bytes above 0x7F, as in UTF-8 text, would be negative
    // there and be replaced too.
    for (char &c : module)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    // Appended rather than concatenated: GCC 12 warns falsely (-Wrestrict) on " " + text.
    std::string text = "a set of the outputs of module " + module + " not written: " + reason;
    if (coded)
        text.append(1, ' ').append(std::to_string(answer.Code));
    // The first text names only the reason, so it is the same for all modules; the second has the
    // module and the code.
    Refusals.Note("sets not written (" + reason + ")", text, Steady::now());
}

// Blocks until stop is set. Waiting sets are then expired with a time moved ahead by the write
// deadline: with a deadline of 2 s, even one that came just now appears 2 s old, so its client
// gets an answer.
int TBusGateway::Run(TMqttSession &values, TMqttSession &commands, const std::atomic<bool> &stop)
{
    const int code = TBusRun(Gate, Bus, *this, values, commands, stop).Run();
    // What still waits will never be written: each is answered before the session closes.
    for (const TDoutAnswer &expired : Commands.Expire(Steady::now() + Gate.WriteDeadline))
        Answer(commands, expired);
    return code;
}
