/*
 * Builds Home Assistant's config messages and judges which of those kept on the broker still
 * belong. ModuleDiscovery and GatewayDiscovery compose topics through ConfigTopic, while
 * BusDiscoveryWanted and OfRemovedBus take a topic apart with SplitConfigTopic and compare its
 * node with what BusNode gives. The two directions must agree: an object id changed in one but not
 * the other would get live entities refused. TKeptDiscovery gathers the topics as they arrive and
 * applies a test from the caller to them.
 */
#include "gate/HomeAssistantDiscovery.h"

#include "module/ModelRules.h"
#include "module/StatusBits.h"
#include "platform/JsonText.h"

#include <algorithm>

namespace {

std::string Escaped(const std::string &name)
{
    // '_' is escaped too, so an escape cannot be mistaken for part of a name. Gateway "a-b" with
    // bus "c" gives "a_hb-c", gateway "a" with bus "b-c" gives "a-b_hc", and the two nodes stay
    // apart.
    std::string text;
    for (const char c : name)
        text += c == '_' ? "_u" : c == '-' ? "_h" : c == '.' ? "_d" : std::string(1, c);
    return text;
}

std::string GatewayNode(const TGateConfig &gate)
{
    return "kvgate-" + Escaped(gate.Name);
}

std::string BusNode(const TGateConfig &gate, const TBusConfig &bus)
{
    return GatewayNode(gate) + "-" + Escaped(bus.Name);
}

std::string ConfigTopic(const TGateConfig &gate, const std::string &component, const std::string &node,
                        const std::string &object)
{
    return gate.HomeAssistantPrefix + "/" + component + "/" + node + "/" + object + "/config";
}

// The levels of a config topic: component, node id, object id; nothing for another topic.
struct TConfigTopic {
    std::string Component;
    std::string Node;
    std::string Object;
};

std::optional<TConfigTopic> SplitConfigTopic(const TGateConfig &gate, const std::string &topic)
{
    const std::string start = gate.HomeAssistantPrefix + "/";
    const std::string end = "/config";
    // The length is tested first because prefix and suffix could share a slash:
    // "homeassistant/config" has 20 characters, starts with the 14 of "homeassistant/" and ends
    // with the 7 of "/config". Without the test the length for substr below would wrap around.
    if (topic.size() <= start.size() + end.size() || topic.rfind(start, 0) != 0 ||
        topic.compare(topic.size() - end.size(), end.size(), end) != 0)
        return std::nullopt;
    const std::string middle = topic.substr(start.size(), topic.size() - start.size() - end.size());
    const auto first = middle.find('/');
    const auto second = first == std::string::npos ? std::string::npos : middle.find('/', first + 1);
    // Exactly two slashes must remain, as in "sensor/kvgate-a-b/2-ain0"; fewer or more levels make
    // it another kind of topic.
    if (second == std::string::npos || middle.find('/', second + 1) != std::string::npos)
        return std::nullopt;
    return TConfigTopic{middle.substr(0, first), middle.substr(first + 1, second - first - 1),
                        middle.substr(second + 1)};
}

// Gives bare JSON members without enclosing braces, as Device does, so that ModuleDiscovery can
// join both and Entity can put them at the end of its object.
std::string Availability(const TDiscoveryTopics &topics)
{
    std::string list;
    for (const std::string &topic : {topics.GatewayStatus, topics.BusStatus, topics.ModuleRoot + "/status"})
        list += std::string(list.empty() ? "" : ", ") + "{\"topic\": " + JsonString(topic) +
                ", \"payload_available\": \"online\", \"payload_not_available\": \"offline\"}";
    // Available only while the gateway, the bus and the module all say so.
    return "\"availability\": [" + list + "], \"availability_mode\": \"all\"";
}

std::string Device(const TGateConfig &gate, const TBusConfig &bus, const TDiscoveredModule &module)
{
    const TModuleIdentity identity = IdentityOf(module.ModuleName);
    const std::string address = std::to_string(module.Address);
    // The identifier is the same for every entity of the module, which makes Home Assistant group
    // them into one device. The via_device value must equal the identifier in GatewayDiscovery, so
    // both come from GatewayNode.
    return "\"device\": {\"identifiers\": [" + JsonString(BusNode(gate, bus) + "-" + address) +
           "], \"name\": " + JsonString(identity.TypeName + " " + bus.Name + "/" + address) +
           ", \"model\": " + JsonString(identity.TypeName) +
           ", \"sw_version\": " + JsonString(identity.Version) +
           ", \"via_device\": " + JsonString(GatewayNode(gate)) + "}";
}

// The fields every entity of the module shares, after its own.
std::string Entity(const std::string &name, const std::string &uniqueId, const std::string &stateTopic,
                   const std::string &valueTemplate, const std::string &own, const std::string &common)
{
    // own is glued on directly after the template, so it must be empty or begin with a comma.
    return "{\"name\": " + JsonString(name) + ", \"unique_id\": " + JsonString(uniqueId) +
           ", \"state_topic\": " + JsonString(stateTopic) +
           ", \"value_template\": " + JsonString(valueTemplate) + own + ", " + common + "}";
}

// Reads one to three digits that make up the whole rest of the text: "ain12" after "ain" gives 12,
// while "ain", "ain1234" and "ain1x" give nothing. The limit of three digits also keeps the sum
// far from overflow.
std::optional<int> NumberAfter(const std::string &text, const std::string &start)
{
    if (text.rfind(start, 0) != 0 || text.size() == start.size() || text.size() > start.size() + 3)
        return std::nullopt;
    int number = 0;
    for (const char c : text.substr(start.size())) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number;
}

bool Listed(const std::vector<int> &list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

std::vector<TDiscoveryMessage> ModuleDiscovery(const TGateConfig &gate, const TBusConfig &bus,
                                               const TDiscoveredModule &module,
                                               const TDiscoveryTopics &topics)
{
    std::vector<TDiscoveryMessage> messages;
    const std::string node = BusNode(gate, bus);
    const std::string address = std::to_string(module.Address);
    const std::string common = Availability(topics) + ", " + Device(gate, bus, module);
    // A period of zero means that the bus does not poll this kind of value, so no entity is
    // announced for it; BusDiscoveryWanted applies the same rule to kept topics.
    if (bus.AinPeriod.count() != 0) {
        // InputCount must not exceed AnalogInputCount, the size of the arrays indexed by n here.
        for (int n = 0; n < module.InputCount; ++n) {
            const TInputNames &names = module.Names[n];
            const std::string object = address + "-ain" + std::to_string(n);
            const TInputScale *scaled = ScaleFor(names, module.Units[n]);
            const std::string unit = scaled != nullptr ? scaled->Unit : module.Units[n];
            // A scaled input measures something else: Home Assistant is told no class.
            const std::string deviceClass = scaled != nullptr         ? ""
                                            : module.Units[n] == "mA" ? ", \"device_class\": \"current\""
                                                                      : ", \"device_class\": \"voltage\"";
            // The tag changes only the displayed name. The topic and the unique id are built from
            // the input number, so a renamed tag keeps its entity.
            messages.push_back({ConfigTopic(gate, "sensor", node, object),
                                Entity(names.Tag.empty() ? "AIN" + std::to_string(n) : names.Tag,
                                       node + "-" + object, topics.Analog[n], "{{ value_json.v }}",
                                       ", \"unit_of_measurement\": " + JsonString(unit) + deviceClass +
                                           ", \"state_class\": \"measurement\"",
                                       common)});
        }
    }
    if (bus.DinPeriod.count() != 0) {
        for (const int k : bus.DiscoveredDin) {
            const std::string object = address + "-din" + std::to_string(k);
            // The digital inputs share one state topic, and the template picks the bit: for input
            // 3 the mask is 8, so a value of 10 (binary 1010) reads ON, while input 2 with mask 4
            // reads OFF.
            messages.push_back(
                {ConfigTopic(gate, "binary_sensor", node, object),
                 Entity("DIN" + std::to_string(k), node + "-" + object, topics.ModuleRoot + "/din",
                        "{{ 'ON' if value_json.v | bitwise_and(" + std::to_string(1u << k) +
                            ") else 'OFF' }}",
                        "", common)});
        }
    }
    if (bus.StatusPeriod.count() != 0) {
        for (const int k : bus.DiscoveredStatus) {
            const std::string bit = StatusBitName(k);
            const std::string object = address + "-status" + std::to_string(k);
            // The template looks the bit up by name in the bits object, so StatusBitName must give
            // the name used in the published register message.
            messages.push_back({ConfigTopic(gate, "binary_sensor", node, object),
                                Entity(bit, node + "-" + object, topics.ModuleRoot + "/register",
                                       "{{ 'ON' if value_json.bits." + bit + " else 'OFF' }}",
                                       bit == "ERR24" ? ", \"device_class\": \"problem\"" : "", common)});
        }
    }
    return messages;
}

TDiscoveryMessage GatewayDiscovery(const TGateConfig &gate, const std::string &statusTopic,
                                   const std::string &version)
{
    const std::string node = GatewayNode(gate);
    return {
        ConfigTopic(gate, "binary_sensor", node, "status"),
        "{\"name\": \"Status\", \"unique_id\": " + JsonString(node + "-status") +
            ", \"state_topic\": " + JsonString(statusTopic) +
            ", \"payload_on\": \"online\", \"payload_off\": \"offline\", \"device_class\": \"connectivity\", "
            "\"device\": {\"identifiers\": [" +
            JsonString(node) + "], \"name\": " + JsonString("kvgate " + gate.Name) +
            ", \"model\": \"kvgate\", \"sw_version\": " + JsonString(version) + "}}"};
}

std::string BusDiscoveryFilter(const TGateConfig &gate, const TBusConfig &bus)
{
    // '+' stands for exactly one topic level, so component and object stay open while the node
    // limits the filter to this bus.
    return gate.HomeAssistantPrefix + "/+/" + BusNode(gate, bus) + "/+/config";
}

bool BusDiscoveryWanted(const TGateConfig &gate, const TBusConfig &bus, const std::string &topic,
                        const std::function<std::optional<int>(std::uint8_t)> &inputCount)
{
    const auto levels = SplitConfigTopic(gate, topic);
    if (!levels || levels->Node != BusNode(gate, bus))
        return true; // not the bus's: none of its business
    const auto dash = levels->Object.find('-');
    // An object such as "2-ain0" splits into address 2 and entity "ain0". Without a dash, or with
    // nothing before it, there is no address and the topic is refused.
    const auto address =
        dash == std::string::npos ? std::nullopt : NumberAfter(levels->Object.substr(0, dash), "");
    // Three digits can reach 999, so the range is tested before the cast, which would turn 258
    // into 2.
    if (!address || *address > 255)
        return false;
    const auto a = static_cast<std::uint8_t>(*address);
    // A scanning bus may find a module at any address, so the address list decides only when
    // scanning is off.
    if (!bus.Scan && std::find(bus.Addresses.begin(), bus.Addresses.end(), a) == bus.Addresses.end())
        return false;
    const std::string entity = levels->Object.substr(dash + 1);
    // While the module's input count is unknown, an input below AnalogInputCount is kept; once the
    // count is known, a number at or past it is refused. That is why topics must be judged again
    // after identification.
    if (const auto n = NumberAfter(entity, "ain"))
        return levels->Component == "sensor" && bus.AinPeriod.count() != 0 && *n < AnalogInputCount &&
               (!inputCount(a) || *n < *inputCount(a));
    if (const auto k = NumberAfter(entity, "din"))
        return levels->Component == "binary_sensor" && bus.DinPeriod.count() != 0 &&
               Listed(bus.DiscoveredDin, *k);
    if (const auto k = NumberAfter(entity, "status"))
        return levels->Component == "binary_sensor" && bus.StatusPeriod.count() != 0 &&
               Listed(bus.DiscoveredStatus, *k);
    return false;
}

std::string GatewayDiscoveryFilter(const TGateConfig &gate)
{
    return gate.HomeAssistantPrefix + "/+/+/+/config";
}

bool OfRemovedBus(const TGateConfig &gate, const std::string &topic)
{
    const auto levels = SplitConfigTopic(gate, topic);
    // The trailing dash leaves out the gateway's own node, "kvgate-plant1", and the nodes of a
    // gateway whose name only begins alike, such as "kvgate-plant10-line1".
    const std::string start = GatewayNode(gate) + "-";
    if (!levels || levels->Node.rfind(start, 0) != 0)
        return false;
    return std::none_of(gate.Buses.begin(), gate.Buses.end(),
                        [&](const TBusConfig &bus) { return levels->Node == BusNode(gate, bus); });
}

void TKeptDiscovery::Arrived(const std::string &topic, bool present)
{
    const std::lock_guard lock(Mutex);
    if (!present) {
        Topics.erase(topic);
        return;
    }
    // The insert stands first so that it runs even when News is already set. A topic that was
    // known before does not count as news.
    News = Topics.insert(topic).second || News;
}

std::vector<std::string>
TKeptDiscovery::TakeUnwanted(const std::function<bool(const std::string &topic)> &wanted, bool again)
{
    std::vector<std::string> unwanted;
    const std::lock_guard lock(Mutex);
    // The topics left from the last round all passed the test, so without news another round is
    // worthwhile only if the test itself may answer differently.
    if (!News && !again)
        return unwanted;
    News = false;
    for (auto it = Topics.begin(); it != Topics.end();) {
        // The test runs with Mutex held, so it must not call back into this object, and Arrived
        // waits until the round is over.
        if (wanted(*it)) {
            ++it;
            continue;
        }
        unwanted.push_back(*it);
        it = Topics.erase(it);
    }
    return unwanted;
}
