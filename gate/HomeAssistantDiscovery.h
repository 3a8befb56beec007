#pragma once

#include "gate/GateConfig.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Home Assistant's MQTT discovery: one retained config message per entity on
// <prefix>/<component>/<node id>/<object id>/config. The node id names the gateway and the bus
// ("kvgate-plant1-line1"), the object id the module and the input ("2-ain0"); an empty retained
// message on the topic removes the entity. Names are escaped into the characters a node id may
// have ('_' as "_u", '-' as "_h", '.' as "_d"), so that '-' separates them unambiguously.

struct TDiscoveryMessage {
    std::string Topic;
    std::string Payload;
};

// The topics the gateway's payloads go to, which the entities follow.
struct TDiscoveryTopics {
    std::string GatewayStatus;                        // kv/<gateway>/status
    std::string BusStatus;                            // kv/<gateway>/<bus>/status
    std::string ModuleRoot;                           // kv/<gateway>/<bus>/<address>
    std::array<std::string, AnalogInputCount> Analog; // where each analog input is published
};

struct TDiscoveredModule {
    std::uint8_t Address = 0;
    std::string ModuleName; // "KV-430   v.1.05"
    int InputCount = 0;
    std::array<std::string, AnalogInputCount> Units; // "V" or "mA", as measured
    std::array<TInputNames, AnalogInputCount> Names;
};

// The config messages of one identified module: a sensor per analog input (when the bus polls
// them), a binary sensor per digital input and status bit the bus section asks for.
std::vector<TDiscoveryMessage> ModuleDiscovery(const TGateConfig &gate, const TBusConfig &bus,
                                               const TDiscoveredModule &module,
                                               const TDiscoveryTopics &topics);

// The gateway's own device (its connectivity), which every module's device is reached through.
TDiscoveryMessage GatewayDiscovery(const TGateConfig &gate, const std::string &statusTopic,
                                   const std::string &version);

// The subscription that hands back the config messages of the bus kept on the broker.
std::string BusDiscoveryFilter(const TGateConfig &gate, const TBusConfig &bus);
// Whether a kept config topic of the bus names an entity that the configuration still has; the
// input count of an address is known once its module has been identified.
bool BusDiscoveryWanted(const TGateConfig &gate, const TBusConfig &bus, const std::string &topic,
                        const std::function<std::optional<int>(std::uint8_t)> &inputCount);

// Every config message kept on the broker, for the gateway process, which removes those of
// buses the configuration no longer has.
std::string GatewayDiscoveryFilter(const TGateConfig &gate);
// True for a config topic of this gateway whose bus the configuration no longer has.
bool OfRemovedBus(const TGateConfig &gate, const std::string &topic);

// The config messages found kept on the broker, from the client library's thread, until the
// bus or gateway thread has judged them.
class TKeptDiscovery {
public:
    // present false: an empty payload, the entity is gone already.
    void Arrived(const std::string &topic, bool present);
    // The topics the test refuses, taken out, to be removed; judged again only after news or
    // when asked to (once a module is identified, its input count decides).
    std::vector<std::string> TakeUnwanted(const std::function<bool(const std::string &topic)> &wanted,
                                          bool again);

private:
    std::mutex Mutex;
    std::set<std::string> Topics;
    bool News = false;
};
