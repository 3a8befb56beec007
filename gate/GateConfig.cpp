/*
 * Turns the text of the configuration file into a checked TGateConfig, or into one error text.
 * SplitSections cuts the text into sections with folded keys; for each section a table of readers
 * bound to the fields of the configuration is built, and ApplySection runs the entries through it.
 * Checks that compare several keys follow once their section is applied, and those that need
 * several sections come last. The first failure ends the parsing, with its reason in error, so a
 * caller gets either a whole configuration or none.
 */
#include "gate/GateConfig.h"

#include "core/InterfaceKinds.h"
#include "module/ConnectionConversions.h"
#include "module/SpeedList.h"
#include "module/StatusBits.h"
#include "platform/IntegerText.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <netdb.h>
#include <set>
#include <tuple>

namespace {

// The section names here are compared with folded names, so they must stay in lower case. The
// blank at the end of BusPrefix is part of the match: [Bus] without a name ends in the error for
// an unknown section.
constexpr std::string_view GatewaySection = "gateway";
constexpr std::string_view BrokerSection = "broker";
constexpr std::string_view BusPrefix = "bus ";
constexpr std::int64_t LongestPeriodMs = 3'600'000;
constexpr std::int64_t ShortestPeriodMs = 10;

// Blanks, tabs and carriage returns go from both ends, so a file with CRLF line ends reads like
// one with LF. The result is a view into text and must not outlive it. Once the first search has
// found a character the second finds one too, so the subtraction cannot wrap.
std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A topic level: no wildcard, no separator, nothing a subscriber would have to escape.
bool IsTopicName(std::string_view name)
{
    // The parameter is an unsigned char because isalnum is undefined for the negative values a
    // plain char can have. In the C locale the bytes of non-ASCII letters fail the test, so a name
    // with an umlaut is refused.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_' || c == '.';
    });
}

// The longest suffix of a module's topics after the bus's root: "/255/dout/result".
constexpr std::size_t LongestTopicSuffix = 16;

// For AF_INET inet_pton takes four decimal numbers with dots and nothing shorter, so 10.1 fails.
// The binary result is dropped, as the configuration keeps the text.
bool IsIpv4Literal(const std::string &text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

// As the LAN driver reads it: numeric only, a scope such as "%eth0" allowed.
bool IsIpv6Literal(const std::string &text)
{
    // AI_NUMERICHOST keeps getaddrinfo from asking a name server, so parsing does not wait for the
    // network. The list in found exists only after success, which is why the failing path frees
    // nothing.
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo *found = nullptr;
    if (getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0)
        return false;
    freeaddrinfo(found);
    return true;
}

// A DNS name: labels of letters, digits and '-' (not at either end), 1..63 each, 253 in all,
// the last not all digits, so that "300.1.1.1" is not taken for a name. '_' is taken too: the
// resolver takes it, and container names (a compose project's "mqtt_broker") carry it.
bool IsHostName(std::string_view name)
{
    // One dot at the end marks a fully qualified name and belongs to no label: "mqtt.local." is
    // checked as "mqtt.local".
    if (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    if (name.empty() || name.size() > 253)
        return false;
    std::string_view label;
    while (!name.empty()) {
        const auto dot = name.find('.');
        label = name.substr(0, dot);
        name = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' ||
            !std::all_of(label.begin(), label.end(),
                         [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; }))
            return false;
    }
    return !std::all_of(label.begin(), label.end(), [](unsigned char c) { return std::isdigit(c); });
}

// MQTT's strings are UTF-8 (the file is) without U+0000, and brokers refuse the control
// characters U+0001..U+001F and U+007F..U+009F.
bool IsMqttString(std::string_view text)
{
    // Works on bytes: U+0080..U+009F are written 0xC2 and then 0x80..0x9F, while 0xC2 0xB0, the
    // degree sign, passes. ParseGateConfig has checked the text as UTF-8 by then, so 0xC2 can only
    // be the first byte of a pair. The limit at the end counts bytes, not characters.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return false;
    }
    return text.size() <= MqttStringLimit;
}

// Each key's reader sets its field or gives the reason the value is refused.
using TKeyReader = std::function<std::optional<std::string>(const std::string &value)>;
using TKeyTable = std::map<std::string, TKeyReader>;
// Keys that name something after a fixed start ("scale 2 ain0"): given the rest of the key, its
// reader, or none when the rest names nothing.
using TKeyPatterns = std::map<std::string, std::function<std::optional<TKeyReader>(const std::string &rest)>>;

// Calls set only after the number has passed the range, so a refused value leaves the field as it
// was. The text returned is the range that would have been accepted; nullopt means the value was
// taken.
std::optional<std::string> Number(const std::string &value, std::int64_t low, std::int64_t high,
                                  const std::function<void(std::int64_t)> &set)
{
    const auto parsed = ParseNumber(value, low, high);
    if (!parsed)
        return "a whole number " + std::to_string(low) + ".." + std::to_string(high);
    set(*parsed);
    return std::nullopt;
}

// The reader holds a reference, so the field must stay where it is for as long as the table is
// used. The cast checks nothing: low and high have to fit the range of Field.
template <typename Field> TKeyReader NumberInto(Field &field, std::int64_t low, std::int64_t high)
{
    return [&field, low, high](const std::string &value) {
        return Number(value, low, high, [&field](std::int64_t n) { field = static_cast<Field>(n); });
    };
}

// Two ranges in one key: 0 switches the polling off, anything else must lie between 10 ms and one
// hour. A value of 5 passes the range given to ParseNumber and is refused by the second test.
TKeyReader PeriodInto(std::chrono::milliseconds &field)
{
    return [&field](const std::string &value) -> std::optional<std::string> {
        const auto parsed = ParseNumber(value, 0, LongestPeriodMs);
        if (!parsed || (*parsed != 0 && *parsed < ShortestPeriodMs))
            return "0 (off) or " + std::to_string(ShortestPeriodMs) + ".." + std::to_string(LongestPeriodMs) +
                   " ms";
        field = std::chrono::milliseconds(*parsed);
        return std::nullopt;
    };
}

TKeyReader SecondsInto(std::chrono::seconds &field, std::int64_t low, std::int64_t high)
{
    return [&field, low, high](const std::string &value) {
        return Number(value, low, high, [&field](std::int64_t n) { field = std::chrono::seconds(n); });
    };
}

// An empty value is refused too, so an empty field later means that the key was not given. The
// username check and the default client id in ParseGateConfig count on this.
TKeyReader MqttTextInto(std::string &field)
{
    return [&field](const std::string &value) -> std::optional<std::string> {
        if (value.empty() || !IsMqttString(value))
            return "a value of at most " + std::to_string(MqttStringLimit) +
                   " bytes without control characters";
        field = value;
        return std::nullopt;
    };
}

// A relative path would depend on the directory the process was started in. Whether the file
// exists is not looked at here.
TKeyReader PathInto(std::filesystem::path &field)
{
    return [&field](const std::string &value) -> std::optional<std::string> {
        if (value.empty() || value.front() != '/')
            return "an absolute path";
        field = value;
        return std::nullopt;
    };
}

// Six words are taken, in upper or lower case. Digits are not among them, so 1 and 0 are refused
// and the field keeps its value.
TKeyReader YesNoInto(bool &field)
{
    return [&field](const std::string &value) -> std::optional<std::string> {
        const std::string folded = FoldCaseUtf8(value);
        if (folded == "yes" || folded == "on" || folded == "true")
            field = true;
        else if (folded == "no" || folded == "off" || folded == "false")
            field = false;
        else
            return "yes or no";
        return std::nullopt;
    };
}

// from_chars ignores the locale, so the separator is a point: of 1,5 it reads 1 and stops at the
// comma, and the test of end refuses the value. A unit after the number fails in the same way. The
// words inf and nan do parse, which is why isfinite is asked as well; an empty text and a number
// beyond the range of double come back as failures.
std::optional<double> Decimal(const std::string &value)
{
    double number = 0;
    const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (failure != std::errc{} || end != value.data() + value.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// The numbers are held to 0..255 while parsing, so narrowing them to bytes loses nothing.
std::optional<std::vector<std::uint8_t>> AddressList(const std::string &value)
{
    const auto numbers = ParseNumberList(value, 0, 255);
    if (!numbers)
        return std::nullopt;
    return std::vector<std::uint8_t>(numbers->begin(), numbers->end());
}

// The keys of the tables stand in folded form, lower case with single blanks, because ApplySection
// compares them with the keys as SplitSections stored them. A key written here with a capital
// would never be found.
TKeyTable GatewayKeys(TGateConfig &config)
{
    return {
        {"name",
         [&config](const std::string &value) -> std::optional<std::string> {
             if (!IsTopicName(value))
                 return "letters, digits, '-', '_' or '.' (it is a topic level)";
             config.Name = value;
             return std::nullopt;
         }},
        {"topic root",
         [&config](const std::string &value) -> std::optional<std::string> {
             if (!IsTopicName(value))
                 return "letters, digits, '-', '_' or '.' (it is a topic level)";
             config.TopicRoot = value;
             return std::nullopt;
         }},
        {"failed ticks", NumberInto(config.FailedTicks, 1, 1000)},
        {"offline backoff", SecondsInto(config.OfflineBackoff, 1, 3600)},
        {"max age", SecondsInto(config.MaxAge, 1, 86400)},
        {"link period", SecondsInto(config.LinkPeriod, 1, 86400)},
        {"buffer size", NumberInto(config.BufferSize, 1, 10'000'000)},
        {"tag topics", YesNoInto(config.TagTopics)},
        {"retain values", YesNoInto(config.RetainValues)},
        {"home assistant", YesNoInto(config.HomeAssistant)},
        {"metrics",
         [&config](const std::string &value) -> std::optional<std::string> {
             config.Metrics = ParseListenAddress(value);
             if (!config.Metrics)
                 return "a port 1..65535, or an IP address and port such as 127.0.0.1:9108";
             return std::nullopt;
         }},
        {"home assistant prefix",
         [&config](const std::string &value) -> std::optional<std::string> {
             if (!IsTopicName(value))
                 return "letters, digits, '-', '_' or '.' (it is a topic level)";
             config.HomeAssistantPrefix = value;
             return std::nullopt;
         }},
        {"write deadline",
         [&config](const std::string &value) {
             return Number(value, 10, 60'000, [&config](std::int64_t ms) {
                 config.WriteDeadline = std::chrono::milliseconds(ms);
             });
         }},
    };
}

// The items of "a, b, c", trimmed; one empty item for an empty text.
std::vector<std::string> CommaList(std::string_view text)
{
    std::vector<std::string> items;
    // Ends only when no comma is left, so there is at least one item and front() on the result is
    // valid. "a,,b" gives an empty item in the middle and "a," an empty one at the end; the host
    // reader refuses both.
    while (true) {
        const auto comma = text.find(',');
        items.emplace_back(Trimmed(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            return items;
        text = text.substr(comma + 1);
    }
}

TKeyTable BrokerKeys(TBrokerConfig &broker)
{
    return {
        {"host",
         [&broker](const std::string &value) -> std::optional<std::string> {
             // All the names are checked before one is stored. The colons of an IPv6 address do no
             // harm, as the list is cut at commas. The order is kept, because Servers pairs hosts
             // and ports by position.
             std::vector<std::string> hosts = CommaList(value);
             for (const std::string &host : hosts)
                 if (!IsIpv4Literal(host) && !IsIpv6Literal(host) && !IsHostName(host))
                     return "an IPv4 or IPv6 address (without brackets) or a host name, or a list of them "
                            "with commas";
             broker.Host = hosts.front();
             broker.MoreHosts.assign(hosts.begin() + 1, hosts.end());
             return std::nullopt;
         }},
        {"port",
         [&broker](const std::string &value) -> std::optional<std::string> {
             // The loop below appends, so ports from before have to go first. Whether there are as
             // many ports as hosts is left to CheckServers, since this reader sees only its own
             // key.
             broker.MorePorts.clear();
             const std::vector<std::string> ports = CommaList(value);
             for (std::size_t k = 0; k < ports.size(); ++k) {
                 const auto port = ParseNumber(ports[k], 1, 65535);
                 if (!port)
                     return "a whole number 1..65535, or a list of them with commas";
                 if (k == 0)
                     broker.Port = static_cast<int>(*port);
                 else
                     broker.MorePorts.push_back(static_cast<int>(*port));
             }
             return std::nullopt;
         }},
        {"client id", MqttTextInto(broker.ClientId)},
        {"username", MqttTextInto(broker.Username)},
        {"plaintext password", YesNoInto(broker.PlaintextPassword)},
        {"connect timeout", SecondsInto(broker.ConnectTimeout, 1, 300)},
        {"password file", PathInto(broker.PasswordFile)},
        {"tls",
         [&broker](const std::string &value) -> std::optional<std::string> {
             // A third value besides on and off keeps this key from using YesNoInto: with auto the
             // port decides. The words true and false are not taken here.
             const std::string folded = FoldCaseUtf8(value);
             if (folded == "auto")
                 broker.Tls = TTlsMode::Auto;
             else if (folded == "on" || folded == "yes")
                 broker.Tls = TTlsMode::On;
             else if (folded == "off" || folded == "no")
                 broker.Tls = TTlsMode::Off;
             else
                 return "auto, on or off";
             return std::nullopt;
         }},
        {"ca file", PathInto(broker.CaFile)},
        {"cert file", PathInto(broker.CertFile)},
        {"key file", PathInto(broker.KeyFile)},
        {"verify server", YesNoInto(broker.VerifyServer)},
    };
}

// The readers write straight into the bus, one key at a time in the order of the table. What
// depends on two keys, or on a key being there at all, is therefore left to CheckBus.
TKeyTable BusKeys(TBusConfig &bus, bool &modulesGiven)
{
    TKeyTable keys{
        {"kind",
         [&bus](const std::string &value) -> std::optional<std::string> {
             const auto kind = InterfaceKindOfName(value);
             if (!kind)
                 return "an interface kind such as com, lan or modbus";
             bus.Kind = *kind;
             return std::nullopt;
         }},
        {"port", NumberInto(bus.ComPort, 1, 255)},
        {"isa base", NumberInto(bus.IsaBase, 0, 0xFFFF)},
        {"ip",
         [&bus](const std::string &value) -> std::optional<std::string> {
             // The driver takes an address only: a name would fail at every attempt.
             if (IsIpv4Literal(value))
                 bus.IpVersion = 4;
             else if (IsIpv6Literal(value))
                 bus.IpVersion = 6;
             else
                 return "an IPv4 or IPv6 address such as 192.168.0.99 or fd00::99, not a name";
             bus.IpAddress = value;
             return std::nullopt;
         }},
        {"udp port", NumberInto(bus.UdpPort, 1, 65535)},
        {"channel", NumberInto(bus.Channel, 0, 3)},
        {"speed",
         [&bus](const std::string &value) -> std::optional<std::string> {
             // The range here only makes sure that the number fits the cast below; which speeds
             // are taken is decided by SpeedListBaud.
             const auto baud = ParseNumber(value, 1, 10'000'000);
             if (!baud || std::find(SpeedListBaud.begin(), SpeedListBaud.end(), *baud) == SpeedListBaud.end())
                 return "one of 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, "
                        "691200";
             bus.Baud = static_cast<std::int32_t>(*baud);
             return std::nullopt;
         }},
        {"parity",
         [&bus](const std::string &value) -> std::optional<std::string> {
             const auto parity = ParitySelectionOfName(value);
             if (!parity)
                 return "even, odd or none";
             bus.Parity = *parity;
             return std::nullopt;
         }},
        {"timeout", NumberInto(bus.TimeoutMs, 1, 60000)},
        {"modules",
         [&bus, &modulesGiven](const std::string &value) -> std::optional<std::string> {
             modulesGiven = true;
             // The word has to stand alone: in a list such as 1,scan it is no number and the value
             // is refused. As a key appears only once in a section, the file cannot set both Scan
             // and Addresses.
             if (FoldCaseUtf8(value) == "scan") {
                 bus.Scan = true;
                 return std::nullopt;
             }
             const auto addresses = AddressList(value);
             if (!addresses)
                 return "scan, or bus addresses 0..255 such as 1,2,5-9";
             bus.Addresses = *addresses;
             return std::nullopt;
         }},
        {"ain period", PeriodInto(bus.AinPeriod)},
        {"home assistant din",
         [&bus](const std::string &value) -> std::optional<std::string> {
             const auto bits = ParseNumberList(value, 0, DigitalChannelCount - 1);
             if (!bits)
                 return "digital inputs 0..31 such as 0,1,4-7";
             bus.DiscoveredDin.assign(bits->begin(), bits->end());
             return std::nullopt;
         }},
        {"home assistant status",
         [&bus](const std::string &value) -> std::optional<std::string> {
             bus.DiscoveredStatus.clear();
             std::string_view rest = value;
             while (!rest.empty()) {
                 const auto comma = rest.find(',');
                 const std::string name(Trimmed(rest.substr(0, comma)));
                 rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
                 int bit = 0;
                 // Looks the name up among bits 0..31, ignoring case on both sides, and keeps the
                 // number of the bit. The search ends at 32 when no name fits. The text --- is
                 // refused even where the name of a bit equals it.
                 while (bit < 32 && FoldCaseUtf8(StatusBitName(bit)) != FoldCaseUtf8(name))
                     ++bit;
                 if (bit == 32 || name == "---")
                     return "status bits by name: FN, PRF, PWR, RST, ERR24";
                 bus.DiscoveredStatus.push_back(bit);
             }
             return std::nullopt;
         }},
        {"din period", PeriodInto(bus.DinPeriod)},
        {"status period", PeriodInto(bus.StatusPeriod)},
        {"dout writes",
         [&bus](const std::string &value) -> std::optional<std::string> {
             // Whether the bus has these modules cannot be told yet: the table is sorted, so dout
             // writes is applied before modules. CheckBus compares the two afterwards.
             const auto addresses = AddressList(value);
             if (!addresses)
                 return "bus addresses 0..255 such as 1,2,5-9";
             bus.DoutWritable = *addresses;
             return std::nullopt;
         }},
    };
    // Makes the reader of one field. The reader holds a reference to the field and must not be
    // called after the field is gone.
    const auto deadband = [](double &field) {
        return [&field](const std::string &value) -> std::optional<std::string> {
            const auto number = Decimal(value);
            if (!number || *number < 0)
                return "a decimal number not below 0, with a point";
            field = *number;
            return std::nullopt;
        };
    };
    // The bus-wide deadband is read first (keys are applied in table order), then each input's.
    keys["deadband"] = [&bus, deadband](const std::string &value) {
        // Read into a local first, so that only an accepted number reaches the array. The lambda
        // deadband is captured by value because this reader is called after BusKeys has returned.
        double all = 0;
        const auto failure = deadband(all)(value);
        if (!failure)
            bus.Deadband.fill(all);
        return failure;
    };
    // In a sorted map a string comes before the longer ones that start with it, so "deadband"
    // precedes "deadband ain0". With deadband = 0.5 and deadband ain1 = 2, all inputs get 0.5
    // first and then input 1 gets 2.
    for (int n = 0; n < AnalogInputCount; ++n)
        keys["deadband ain" + std::to_string(n)] = deadband(bus.Deadband[n]);
    return keys;
}

// "ain0" for every module of the bus, "2 ain0" for one.
struct TInputSelector {
    std::optional<std::uint8_t> Address;
    int Input = 0;
};

// Of "2 ain0" the part before the blank becomes Address 2 and the rest Input 0; of "ain0" alone
// Address stays empty. A text of another form returns nullopt, which ApplySection reports as an
// unknown key, not as a bad value.
std::optional<TInputSelector> InputSelector(const std::string &text)
{
    TInputSelector selector;
    std::string input = text;
    if (const auto blank = text.find(' '); blank != std::string::npos) {
        const auto address = ParseNumber(text.substr(0, blank), 0, 255);
        if (!address)
            return std::nullopt;
        selector.Address = static_cast<std::uint8_t>(*address);
        input = text.substr(blank + 1);
    }
    // Exactly four characters leave one digit for the input, so ain10 fails by its length. The
    // upper bound is a digit character only while AnalogInputCount is at most ten.
    if (input.size() != 4 || input.rfind("ain", 0) != 0 || input[3] < '0' ||
        input[3] >= '0' + AnalogInputCount)
        return std::nullopt;
    selector.Input = input[3] - '0';
    return selector;
}

TKeyPatterns BusPatterns(TBusConfig &bus)
{
    using TInputReader = std::function<std::optional<std::string>(TInputNames &, const std::string &value)>;
    // The reader of a key of one input, or of that input of every module.
    const auto perInput = [&bus](TInputReader read) {
        // Works in two steps: this function gets the rest of the key and may find that it names no
        // input, and the reader it returns gets the value later. The function read and the
        // selector are copied because both steps run after perInput has returned, while the bus is
        // held by reference.
        return [&bus, read](const std::string &rest) -> std::optional<TKeyReader> {
            const auto selector = InputSelector(rest);
            if (!selector)
                return std::nullopt;
            return [&bus, read, selector](const std::string &value) {
                // With an address, indexing ModuleInputNames makes the entry of the module if
                // there is none. CheckBus goes through these entries to find modules that are
                // named here but not listed.
                return read(selector->Address ? bus.ModuleInputNames[*selector->Address][selector->Input]
                                              : bus.InputNames[selector->Input],
                            value);
            };
        };
    };
    return {
        {"scale ", perInput([](TInputNames &names, const std::string &value) -> std::optional<std::string> {
             std::string error;
             names.Scale = ParseInputScale(value, error);
             if (!names.Scale)
                 return error;
             return std::nullopt;
         })},
        {"tag ", perInput([](TInputNames &names, const std::string &value) -> std::optional<std::string> {
             if (!IsTopicName(value))
                 return "letters, digits, '-', '_' or '.' (it may be a topic level)";
             names.Tag = value;
             return std::nullopt;
         })},
    };
}

std::string AtLine(int line)
{
    return "line " + std::to_string(line) + ": ";
}

struct TEntry {
    std::string Key; // as written
    std::string Value;
    int Line = 0;
};

// The map sorts the entries by key, so their order in the file is lost and Line alone tells where
// one stood. The folded key serves for looking up, the key inside the entry for messages.
struct TSection {
    std::string Name; // as written, without brackets
    int Line = 0;
    std::map<std::string, TEntry> Entries; // by folded key
};

// Returns the sections in the order of the file, or nullopt with error set. It checks the form
// only: a section or key that does not exist passes here and is refused by ParseGateConfig or
// ApplySection.
std::optional<std::vector<TSection>> SplitSections(std::string_view text, std::string &error)
{
    std::vector<TSection> sections;
    std::set<std::string> seen;
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before blank lines and comments are skipped, so the number is the one an editor
        // shows.
        ++number;
        // A comment sign counts only at the start of a line. In "port = 1883 # plain" it belongs
        // to the value, which the reader of the port then refuses.
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Catches a line that is just "[" as well, since its last character is not "]". Below,
            // the line therefore has at least two characters and size() - 2 cannot wrap.
            if (line.back() != ']') {
                error = AtLine(number) + std::string(line) + " is not a section header";
                return std::nullopt;
            }
            TSection section{std::string(Trimmed(line.substr(1, line.size() - 2))), number, {}};
            // The folded name is compared, so [Broker] and [BROKER] are the same section.
            if (!seen.insert(FoldCaseUtf8(section.Name)).second) {
                error = AtLine(number) + "[" + section.Name + "] appears twice";
                return std::nullopt;
            }
            sections.push_back(std::move(section));
            continue;
        }
        // The first equals sign divides the line, so a value may hold more of them: "username =
        // a=b" gives a=b. An empty value is stored too, and the reader of the key judges it.
        const auto equals = line.find('=');
        // A key before the first header has no section to go to; the test also keeps back() below
        // from being called on an empty vector.
        if (equals == std::string_view::npos || sections.empty()) {
            error = AtLine(number) + "\"" + std::string(line) + "\" is not a key = value line of a section";
            return std::nullopt;
        }
        const std::string key(Trimmed(line.substr(0, equals)));
        // Blanks inside a key are kept but their number does not matter: "max  age" is "max age".
        std::string folded;
        for (const char c : FoldCaseUtf8(key))
            if (c != ' ' || (!folded.empty() && folded.back() != ' '))
                folded += c == '\t' ? ' ' : c;
        TSection &section = sections.back();
        // Asked before storing, because the assignment below would replace the earlier value
        // without a word.
        if (section.Entries.count(folded) != 0) {
            error = AtLine(number) + key + " appears twice in [" + section.Name + "]";
            return std::nullopt;
        }
        section.Entries[folded] = {key, std::string(Trimmed(line.substr(equals + 1))), number};
    }
    return sections;
}

bool Apply(const TEntry &entry, const TKeyReader &reader, std::string &error)
{
    if (const auto failure = reader(entry.Value)) {
        error = AtLine(entry.Line) + entry.Key + " = " + entry.Value + ": " + *failure;
        return false;
    }
    return true;
}

// Applies the section's keys through the table, then those of the patterns; an unknown key or a
// refused value is an error.
bool ApplySection(const TSection &section, const TKeyTable &keys, std::string &error,
                  const TKeyPatterns &patterns = {})
{
    // The first pass only sorts out the keys, so an unknown key is reported before any value of
    // the section is applied. The pointers stay valid because the section is not changed and
    // outlives the vector.
    std::vector<std::pair<const TEntry *, TKeyReader>> patterned;
    for (const auto &[folded, entry] : section.Entries) {
        if (keys.count(folded) != 0)
            continue;
        std::optional<TKeyReader> reader;
        // A fitting start is not enough. For "scale 2 dout0" the factory gets "2 dout0", finds no
        // input in it and returns none, so the key counts as unknown.
        for (const auto &[start, factory] : patterns)
            if (folded.rfind(start, 0) == 0 && (reader = factory(folded.substr(start.size()))))
                break;
        if (!reader) {
            error = AtLine(entry.Line) + "[" + section.Name + "] has no key " + entry.Key;
            return false;
        }
        patterned.emplace_back(&entry, *reader);
    }
    // In the table's order, so that the bus-wide deadband comes before each input's.
    for (const auto &[folded, reader] : keys) {
        // The loop runs over the table and not over the section, so a key missing from the file
        // leaves its field as it was.
        const auto found = section.Entries.find(folded);
        if (found != section.Entries.end() && !Apply(found->second, reader, error))
            return false;
    }
    for (const auto &[entry, reader] : patterned)
        if (!Apply(*entry, reader, error))
            return false;
    return true;
}

// Asks only whether the key was written; its value is the business of its reader. The error gives
// the line of the section header, as a missing key has no line.
bool Require(const TSection &section, std::string_view key, std::string &error)
{
    if (section.Entries.count(std::string(key)) != 0)
        return true;
    error = AtLine(section.Line) + "[" + section.Name + "] needs " + std::string(key);
    return false;
}

// The line of the first key of the section that starts with one of the starts.
int LineOfKey(const TSection &section, std::initializer_list<std::string> starts)
{
    // Lines count from 1, so 0 can stand for nothing found. The entries come in the order of their
    // keys, which is why the smallest line has to be searched for.
    int line = 0;
    for (const auto &[folded, entry] : section.Entries)
        for (const std::string &start : starts)
            if (folded.rfind(start, 0) == 0 && (line == 0 || entry.Line < line))
                line = entry.Line;
    return line;
}

// To be called after ApplySection, as it compares fields that are filled one by one. The lookups
// with at() find their key because the value under check came from it.
bool CheckBus(const TSection &section, const TBusConfig &bus, std::string &error)
{
    if (!Require(section, "kind", error) || !Require(section, "modules", error))
        return false;
    // With a scan the modules are not known from the file, so every address counts as listed.
    const auto listed = [&bus](std::uint8_t address) {
        return bus.Scan ||
               std::find(bus.Addresses.begin(), bus.Addresses.end(), address) != bus.Addresses.end();
    };
    for (const std::uint8_t address : bus.DoutWritable) {
        if (!listed(address)) {
            error = AtLine(section.Entries.at("dout writes").Line) + "dout writes names module " +
                    std::to_string(address) + ", which modules does not list";
            return false;
        }
    }
    for (const auto &[address, names] : bus.ModuleInputNames) {
        if (!listed(address)) {
            // For module 2 the starts become "scale 2 ain" and "tag 2 ain". The blank after the
            // number keeps them from fitting the keys of module 25.
            const std::string start = std::to_string(address) + " ain";
            const int line = LineOfKey(section, {"scale " + start, "tag " + start});
            error = AtLine(line) + "module " + std::to_string(address) +
                    " has a scale or tag, but modules does not list it";
            return false;
        }
    }
    // A tag names one input of one module.
    if (bus.Scan || bus.Addresses.size() != 1)
        for (int n = 0; n < AnalogInputCount; ++n)
            if (!bus.InputNames[n].Tag.empty()) {
                // With modules = 1,2 and tag ain0 = flow, InputNamesOf would give input 0 of both
                // modules the tag flow. With one module listed the short form is clear and passes;
                // a scan may find several, so it is refused there too.
                const std::string key = "tag ain" + std::to_string(n);
                error = AtLine(section.Entries.at(key).Line) + key + " would name input " +
                        std::to_string(n) + " of every module of the bus: name the module, as in tag 2 ain" +
                        std::to_string(n);
                return false;
            }
    // Each tuple holds a key, whether its list names anything, and the period of the group it
    // follows. So home assistant din = 0,1 with a din period of 0 is refused, while an empty list
    // passes with any period.
    for (const auto &[key, wanted, period] :
         {std::tuple{"home assistant din", !bus.DiscoveredDin.empty(), bus.DinPeriod},
          std::tuple{"home assistant status", !bus.DiscoveredStatus.empty(), bus.StatusPeriod}}) {
        if (wanted && period.count() == 0) {
            error = AtLine(section.Entries.at(key).Line) + key +
                    " follows a group that is not polled: give " +
                    (std::string(key) == "home assistant din" ? "din period" : "status period");
            return false;
        }
    }
    if (bus.AinPeriod.count() == 0 && bus.DinPeriod.count() == 0 && bus.StatusPeriod.count() == 0) {
        error = AtLine(section.Line) + "[" + section.Name + "] publishes nothing: every period is 0";
        return false;
    }
    return true;
}

// A tag is one input's across the gateway: seen holds the tags of the buses before.
bool CheckTags(const TSection &section, std::set<std::string> &seen, std::string &error)
{
    // Folded values are compared, so Flow and flow clash. The set is filled while the keys go by
    // and lives in ParseGateConfig through all sections, so equal tags clash within one bus as
    // well as between two.
    for (const auto &[folded, entry] : section.Entries) {
        if (folded.rfind("tag ", 0) == 0 && !seen.insert(FoldCaseUtf8(entry.Value)).second) {
            error = AtLine(entry.Line) + "the tag " + entry.Value + " names two inputs";
            return false;
        }
    }
    return true;
}

// Keeps the line numbers beyond the life of the sections, for checks on the finished configuration
// such as CheckNameLengths.
TKeyLines LinesOf(const TSection &section)
{
    TKeyLines lines;
    for (const auto &[folded, entry] : section.Entries)
        lines[folded] = entry.Line;
    return lines;
}

// A key left out of the file has no line, so the caller says which one to name in its place.
int LineOf(const TKeyLines &lines, std::string_view key, int otherwise)
{
    const auto found = lines.find(key);
    return found == lines.end() ? otherwise : found->second;
}

// Every topic and client id the gateway makes from the names within MQTT's limit; a longer one
// would never connect or never be published. The line named is that of the longest name in it.
bool CheckNameLengths(const TGateConfig &config, std::string &error)
{
    struct TPart {
        std::size_t Size;
        int Line;
    };
    const auto check = [&](std::string_view what, const TBusConfig &bus, std::initializer_list<TPart> parts,
                           std::size_t extra) {
        std::size_t size = extra;
        // The line of the bus stands in until a longer part is found; of two equally long parts
        // the first is kept.
        TPart longest{0, bus.Line};
        for (const TPart &part : parts) {
            size += part.Size;
            if (part.Size > longest.Size)
                longest = part;
        }
        if (size <= MqttStringLimit)
            return true;
        error = AtLine(longest.Line) + "the " + std::string(what) + " of [Bus " + Utf8Prefix(bus.Name, 40) +
                (bus.Name.size() > 40 ? "…" : "") + "] would be " + std::to_string(size) +
                " bytes, beyond MQTT's " + std::to_string(MqttStringLimit) + ": shorten the names";
        return false;
    };
    // The lookup relies on ParseGateConfig having required the key before.
    const int nameLine = config.Lines.at("name");
    for (const TBusConfig &bus : config.Buses) {
        const TPart busName{bus.Name.size(), bus.Line};
        // The 2 stands for the slashes between the three names. Root kv, gateway plant and bus b1
        // make 2 + 5 + 2 + 2 + 16 = 27 bytes, as in kv/plant/b1/255/dout/result. The client id
        // kvgate-plant makes 12 + 2 + 5 = 19, as in kvgate-plant-b1-cmd.
        if (!check("topics", bus,
                   {{config.TopicRoot.size(), LineOf(config.Lines, "topic root", nameLine)},
                    {config.Name.size(), nameLine},
                    busName},
                   2 + LongestTopicSuffix) ||
            !check("client id", bus,
                   {{config.Broker.ClientId.size(), LineOf(config.Broker.Lines, "client id", nameLine)},
                    busName},
                   // "-" before the bus, and "-cmd" after it for the command session
                   5))
            return false;
    }
    return true;
}

// More hosts and more ports pair up, or one of the lists is a single entry.
bool CheckServers(const TBrokerConfig &broker, std::string &error)
{
    const std::size_t hosts = broker.MoreHosts.size() + 1;
    const std::size_t ports = broker.MorePorts.size() + 1;
    // Both errors below need more than one port, which only the port key can give, so the 0 does
    // not get into a message.
    const int line = broker.Lines.count("port") != 0 ? broker.Lines.at("port") : 0;
    // Two hosts with one port, one host with three ports and three hosts with three ports pass;
    // two hosts with three ports do not. This has to come before Servers is called, which indexes
    // the ports by the number of the host.
    if (hosts > 1 && ports > 1 && hosts != ports) {
        error = AtLine(line) + "host names " + std::to_string(hosts) + " brokers and port " +
                std::to_string(ports) + ": give one port, or one for each host";
        return false;
    }
    // One TLS setting serves every broker.
    for (const TBrokerAddress &server : broker.Servers()) {
        // With auto, port 1883 means a connection without TLS, so ports 1883 and 8883 cannot share
        // the setting, while 8883 and 8884 can. With on or off the ports do not matter.
        if (broker.Tls == TTlsMode::Auto && (server.Port == 1883) != (broker.Port == 1883)) {
            error = AtLine(line) + "with tls = auto port " + std::to_string(broker.Port) + " and port " +
                    std::to_string(server.Port) + " differ in TLS: write tls = on or off";
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<TGateConfig> ParseGateConfig(std::string_view text, std::string &error)
{
    // Has to be first: the folding of names and the byte tests of IsMqttString work on UTF-8.
    if (!IsValidUtf8(std::string(text))) {
        error = "the file is not UTF-8 text";
        return std::nullopt;
    }
    const auto sections = SplitSections(text, error);
    if (!sections)
        return std::nullopt;
    TGateConfig config;
    bool gatewayGiven = false;
    std::set<std::string> tags;
    // Sections may come in any order, so what needs more than one of them waits until the loop is
    // over.
    for (const TSection &section : *sections) {
        const std::string folded = FoldCaseUtf8(section.Name);
        if (folded == GatewaySection) {
            if (!ApplySection(section, GatewayKeys(config), error) || !Require(section, "name", error))
                return std::nullopt;
            config.Lines = LinesOf(section);
            gatewayGiven = true;
        } else if (folded == BrokerSection) {
            if (!ApplySection(section, BrokerKeys(config.Broker), error))
                return std::nullopt;
            // Set before CheckServers, which takes the line of the port from here for its
            // messages.
            config.Broker.Lines = LinesOf(section);
            if (!CheckServers(config.Broker, error))
                return std::nullopt;
        } else if (folded.rfind(BusPrefix, 0) == 0) {
            // Filled in place and moved into the configuration only after its checks. The tables
            // that refer to it are temporaries of the condition below and are gone before the
            // move.
            TBusConfig bus;
            // Cut from the name as written and not from the folded one, so the topics keep its
            // case. Extra blanks go: "[Bus  Boiler]" is the bus Boiler.
            bus.Name = std::string(Trimmed(std::string_view(section.Name).substr(BusPrefix.size())));
            if (!IsTopicName(bus.Name)) {
                error = AtLine(section.Line) + "the bus name \"" + bus.Name +
                        "\" must be letters, digits, '-', '_' or '.' (it is a topic level)";
                return std::nullopt;
            }
            bus.Line = section.Line;
            bus.Lines = LinesOf(section);
            bool modulesGiven = false;
            if (!ApplySection(section, BusKeys(bus, modulesGiven), error, BusPatterns(bus)) ||
                !CheckBus(section, bus, error) || !CheckTags(section, tags, error))
                return std::nullopt;
            config.Buses.push_back(std::move(bus));
        } else {
            error = AtLine(section.Line) + "[" + section.Name +
                    "] is not a section of this file: use [Gateway], "
                    "[Broker] or [Bus NAME]";
            return std::nullopt;
        }
    }
    if (!gatewayGiven) {
        error = "the file has no [Gateway] section with the gateway's name";
        return std::nullopt;
    }
    if (config.Buses.empty()) {
        error = "the file has no [Bus NAME] section";
        return std::nullopt;
    }
    if (!config.Broker.PasswordFile.empty() && config.Broker.Username.empty()) {
        error =
            AtLine(config.Broker.Lines.at("password file")) + "[Broker] has a password file but no username";
        return std::nullopt;
    }
    const TBrokerConfig &broker = config.Broker;
    // Both tls and port decide the outcome, so this is asked after all the broker's keys are in. A
    // configuration without a password file is not held up by it.
    if (!broker.PasswordFile.empty() && !broker.UsesTls() && !broker.PlaintextPassword) {
        error = AtLine(broker.Lines.at("password file")) +
                "the password would go to the broker in clear, without TLS (tls = off, or auto on port "
                "1883): use TLS, or write plaintext password = yes in [Broker] where the way to the "
                "broker is trusted";
        return std::nullopt;
    }
    // Has to come before CheckNameLengths, which measures the client id; for a gateway named plant
    // it becomes kvgate-plant.
    if (config.Broker.ClientId.empty())
        config.Broker.ClientId = "kvgate-" + config.Name;
    if (!CheckNameLengths(config, error))
        return std::nullopt;
    return config;
}

// Hosts a,b with port 1883 give a:1883 and b:1883; with ports 1883,1884 they give a:1883 and
// b:1884. One host with two ports is listed once for each port. Indexing MorePorts by host is
// valid because CheckServers has refused lists of different lengths. The first entry is always
// Host with Port.
std::vector<TBrokerAddress> TBrokerConfig::Servers() const
{
    std::vector<TBrokerAddress> servers{{Host, Port}};
    for (std::size_t k = 0; k < MoreHosts.size(); ++k)
        servers.push_back({MoreHosts[k], MorePorts.empty() ? Port : MorePorts[k]});
    if (MoreHosts.empty())
        for (const int port : MorePorts)
            servers.push_back({Host, port});
    return servers;
}

std::optional<TListenAddress> ParseListenAddress(const std::string &text)
{
    // A text without a colon is a port alone and leaves Host at its default.
    TListenAddress address;
    std::string port = text;
    // The last colon divides, because an IPv6 address has colons of its own: "[::1]:9108" gives
    // "[::1]" and 9108, and then the brackets go. In ":9108" the host is empty, which inet_pton
    // refuses.
    if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        address.Host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (address.Host.size() > 2 && address.Host.front() == '[' && address.Host.back() == ']')
            address.Host = address.Host.substr(1, address.Host.size() - 2);
        // Only whether the address parses matters; 16 bytes are what the longer kind, IPv6, needs.
        // A name such as localhost fails, as nothing is looked up.
        unsigned char bytes[16];
        const int family = address.Host.find(':') != std::string::npos ? AF_INET6 : AF_INET;
        if (inet_pton(family, address.Host.c_str(), bytes) != 1)
            return std::nullopt;
    }
    const auto number = ParseNumber(port, 1, 65535);
    if (!number)
        return std::nullopt;
    address.Port = static_cast<int>(*number);
    return address;
}

// Starts from the names that hold for all modules and replaces scale and tag separately where the
// module has its own. With "scale ain0" and "tag 2 ain0" in the file, input 0 of module 2 gets
// both. The index n is not checked and must be below AnalogInputCount.
TInputNames InputNamesOf(const TBusConfig &bus, std::uint8_t address, int n)
{
    TInputNames names = bus.InputNames[n];
    if (const auto module = bus.ModuleInputNames.find(address); module != bus.ModuleInputNames.end()) {
        if (module->second[n].Scale)
            names.Scale = module->second[n].Scale;
        if (!module->second[n].Tag.empty())
            names.Tag = module->second[n].Tag;
    }
    return names;
}

std::optional<std::string> ReadGateConfigText(const std::filesystem::path &file, std::string &error)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    // One byte more than the limit is asked for, so a file of exactly the limit can be told from a
    // larger one, and a huge file is never read whole.
    std::string text(GateConfigSizeLimit + 1, '\0');
    stream.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Reaching the end of a shorter file puts the stream into a failed state, which is the normal
    // case here; the number of bytes read is what counts.
    text.resize(static_cast<std::size_t>(stream.gcount()));
    if (text.size() > GateConfigSizeLimit) {
        error = file.string() + ": larger than " + std::to_string(GateConfigSizeLimit / 1024) + " KiB";
        return std::nullopt;
    }
    return text;
}

std::optional<TGateConfig> LoadGateConfig(const std::filesystem::path &file, std::string &error)
{
    const auto text = ReadGateConfigText(file, error);
    if (!text)
        return std::nullopt;
    auto config = ParseGateConfig(*text, error);
    // Only errors of the parser get the file name here, since ReadGateConfigText has put it into
    // its own.
    if (!config)
        error = file.string() + ": " + error;
    return config;
}

// Gives each section one text that two readings of the file can be compared by. The entries come
// sorted by folded key, so comments, blank lines, the order of the keys and their case make no
// difference, while a change of case in a value does. Names and values are not checked.
std::map<std::string, std::string> GateConfigSections(std::string_view text)
{
    std::map<std::string, std::string> sections;
    std::string error;
    const auto split = SplitSections(text, error);
    // The reason is dropped and the map stays empty, the same result as for a text without
    // sections.
    if (!split)
        return sections;
    for (const TSection &section : *split) {
        std::string name = FoldCaseUtf8(section.Name);
        if (name.rfind(BusPrefix, 0) == 0)
            name = std::string(BusPrefix) +
                   std::string(Trimmed(std::string_view(name).substr(BusPrefix.size())));
        std::string &keys = sections[name];
        for (const auto &[folded, entry] : section.Entries)
            keys += folded + "=" + entry.Value + "\n";
    }
    return sections;
}
