#pragma once

#include "gate/Scaling.h"
#include "link/ModuleCatalogue.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The gateway's configuration file: one [Gateway], one [Broker] and a [Bus NAME] per bus. It is
// read strictly: an unknown section or key, a key twice or a value out of its range is refused
// with its line, so that a typing error never runs a plant on a default.

enum class TTlsMode : std::uint8_t { Auto, On, Off };

// The line of each key written in a section, by its lower-case name, for the checks that look
// beyond the text (files, devices) and name the line they refuse.
using TKeyLines = std::map<std::string, int, std::less<>>;

struct TBrokerAddress {
    std::string Host;
    int Port = 0;
};

struct TBrokerConfig {
    // The first broker; "host = a, b" and "port = 1883, 1884" name more, tried in turn.
    std::string Host = "127.0.0.1";
    int Port = 1883;
    std::vector<std::string> MoreHosts;
    std::vector<int> MorePorts;
    std::string ClientId; // the gateway's name when not given
    std::string Username;
    std::filesystem::path PasswordFile;
    TTlsMode Tls = TTlsMode::Auto; // Auto: TLS on every port but 1883
    std::filesystem::path CaFile;
    std::filesystem::path CertFile;
    std::filesystem::path KeyFile;
    bool VerifyServer = true;
    bool PlaintextPassword = false; // a password may go without TLS only when this is written
    std::chrono::seconds ConnectTimeout{5};
    TKeyLines Lines;

    bool UsesTls() const { return Tls == TTlsMode::On || (Tls == TTlsMode::Auto && Port != 1883); }
    // Every broker in turn, the first first: the hosts with their ports, each host with the one
    // port, or the one host with each port.
    std::vector<TBrokerAddress> Servers() const;
};

struct TBusConfig {
    std::string Name; // a topic level of its own
    std::uint8_t Kind = 0;
    std::int32_t ComPort = 1;
    std::uint16_t IsaBase = 0x300;
    std::string IpAddress = "127.0.0.1";
    std::int32_t IpVersion = 4; // of the address written
    std::int32_t UdpPort = 5000;
    std::int32_t Channel = 0;
    std::int32_t Baud = 9600;
    std::uint8_t Parity = 0;    // the selection: 0 even, 1 odd, 2 none
    std::int32_t TimeoutMs = 0; // 0: the connection dialog's timeout for the speed
    bool Scan = false;
    std::vector<std::uint8_t> Addresses;
    std::chrono::milliseconds AinPeriod{1000};
    std::chrono::milliseconds DinPeriod{0}; // 0: the group is not published
    std::chrono::milliseconds StatusPeriod{0};
    // In the unit shown (V or mA): a change smaller than this is not published before max age.
    std::array<double, AnalogInputCount> Deadband{};
    std::vector<std::uint8_t> DoutWritable; // modules whose outputs the broker may set
    // Scale and tag of input n of every module ("scale ain0"), and of one module ("scale 2 ain0"),
    // which wins over the bus-wide one.
    std::array<TInputNames, AnalogInputCount> InputNames;
    std::map<std::uint8_t, std::array<TInputNames, AnalogInputCount>> ModuleInputNames;
    // The digital inputs and status bits that Home Assistant is told of, as binary sensors.
    std::vector<int> DiscoveredDin;
    std::vector<int> DiscoveredStatus;
    int Line = 0; // of the section's header
    TKeyLines Lines;
};

// The scale and tag of input n of the module at the address.
TInputNames InputNamesOf(const TBusConfig &bus, std::uint8_t address, int n);

// Where the metrics endpoint listens: "127.0.0.1:9108", "[::1]:9108", or a port alone on the
// loopback.
struct TListenAddress {
    std::string Host = "127.0.0.1";
    int Port = 0;
};
std::optional<TListenAddress> ParseListenAddress(const std::string &text);

struct TGateConfig {
    std::string Name;
    std::string TopicRoot = "kv";
    int FailedTicks = 3; // a module is offline after this many failed ticks in a row
    // The longest pause before an offline module is asked again (the pause doubles up to it).
    std::chrono::seconds OfflineBackoff{60};
    std::chrono::seconds MaxAge{60};
    std::chrono::seconds LinkPeriod{10};
    int BufferSize = 10000;     // messages kept while the broker is away
    bool RetainValues = false;  // the last value of each input stays on the broker for who connects
    bool HomeAssistant = false; // discovery config messages for every entity
    std::string HomeAssistantPrefix = "homeassistant";
    bool TagTopics = false;
    std::optional<TListenAddress>
        Metrics; // none: no endpoint // a tagged input under <root>/<name>/tag/<tag> instead of its address
    // A set of the outputs not written this long after it arrived is answered and dropped.
    std::chrono::milliseconds WriteDeadline{2000};
    TBrokerConfig Broker;
    std::vector<TBusConfig> Buses;
    TKeyLines Lines; // of [Gateway]
};

// Far more than a configuration ever holds; a larger file is refused before it is parsed.
inline constexpr std::size_t GateConfigSizeLimit = 256 * 1024;

// MQTT's limit for a topic, a client id and a user name, in bytes of UTF-8.
inline constexpr std::size_t MqttStringLimit = 65535;

// Nothing, with "line N: ..." and the reason, unless the whole text is valid. What the file
// names outside itself (the TLS files, the devices) is checked by CheckGateFiles.
std::optional<TGateConfig> ParseGateConfig(std::string_view text, std::string &error);
std::optional<TGateConfig> LoadGateConfig(const std::filesystem::path &file, std::string &error);
// The file's text as LoadGateConfig reads it; nothing, with the reason, when it cannot be read.
std::optional<std::string> ReadGateConfigText(const std::filesystem::path &file, std::string &error);

// Each section of a valid text by its name ("gateway", "broker", "bus line1"), as its keys and
// values: comments, blank lines, the order of the keys and their case aside.
std::map<std::string, std::string> GateConfigSections(std::string_view text);
