#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct DeviceChoice;
struct TData;

// The interface kinds; each is described in the table of InterfaceKinds.cpp.
enum TInterfaceKind : std::uint8_t {
    ikComPort = 0,
    ikIsaCard = 1,
    ikPciCard = 2,
    ikUsbConverter = 3,
    ikLanConverter = 4,
    ikModbusCom = 5,
    ikPciMultiCard = 6,
};
inline constexpr int InterfaceKindCount = 7;

// What one parameter of an interface is: a row of the connection dialog, a key of the settings
// file, a value the Init block may carry.
enum class TKindParameter : std::uint8_t {
    None,
    ComPort,
    IsaBase,
    IpAddress,
    UdpPort,
    UdpTimeout,
    IpVersion,
    Parity,
    Channel,
};

// How the driver's Init takes the block: entry 0 by value, the handle alone, or the whole block.
enum class TInitForm : std::uint8_t { Value, Plain, Block };

// The request the driver takes and the frames on the wire: the 8-entry request with the
// general SetConfig and Send, or the 12-entry Modbus request with their Modbus forms.
enum class TFraming : std::uint8_t { Vexlink, Modbus };

// The Windows name of a kind's library (shown in every text), its file on this platform and
// the prefix of its entry points.
struct TDriverLibrary {
    std::string_view WindowsName;
    std::string_view FileName;
    std::string_view ExportPrefix;
};

// The parameters of an interface as the dialog's rows or the settings give them, at the width
// the driver takes them: a COM port keeps the 16 bits typed, where the record keeps 8.
struct TInterfaceParameters {
    std::int32_t ComPort = 0;
    std::uint16_t IsaBase = 0;
    const char *IpAddress = nullptr; // the Init block holds this address: it must outlive Init
    std::int32_t UdpPort = 0;
    std::uint32_t UdpTimeoutMs = 0;
    std::int32_t IpVersion = 0;
    std::int32_t Channel = 0;
};

// Everything the tool knows of one interface kind; the kind's number is its place in the table.
struct TInterfaceKindDescription {
    std::string_view ListText;              // the connection dialog's list, translated there
    std::string_view SettingsText;          // "Připojení"/"Rozhraní"
    std::array<std::string_view, 2> Aliases; // kvctl --kind; the first is named in its usage
    TDriverLibrary Library;
    TInitForm InitForm;
    // The value in each of the first entries of the Init block; the others stay 0.
    std::array<TKindParameter, 4> InitEntries;
    TFraming Framing;
    // The dialog's rows in order (None ends them); the same parameters are the settings keys
    // written for the kind. The IP version has no visible row and no key.
    std::array<TKindParameter, 4> Rows;
    // The serial device the driver opens for these parameters; null for a kind without one.
    DeviceChoice (*Device)(const TInterfaceParameters &parameters);
    // The driver takes its reply wait from the Init block (the UDP timeout), at least this long,
    // and the bus behind it runs at its own speed. 0: the wait comes with SetConfig.
    std::uint32_t MinInitTimeoutMs;
};

// Null for a kind outside the table.
const TInterfaceKindDescription *InterfaceKindDescription(std::uint8_t kind);

bool HasRow(const TInterfaceKindDescription &description, TKindParameter parameter);
bool TakesTimeoutFromInitBlock(std::uint8_t kind);
bool UsesModbusFraming(std::uint8_t kind);

// The device path the kind's driver in libraryFolder opens for these parameters: its mapping
// files' line for the key, else the default; empty for a kind without a serial device.
std::string DevicePathOf(const TInterfaceKindDescription &description, const TInterfaceParameters &parameters,
                         const std::filesystem::path &libraryFolder);

// The record's parameters (its COM port in 8 bits); the block points to data.IpAddress.
TInterfaceParameters InterfaceParametersOf(const TData &data);

// The kind a user names: a kvctl alias ("com", "lan"), the settings text or its number.
std::optional<std::uint8_t> InterfaceKindOfName(const std::string &name);
