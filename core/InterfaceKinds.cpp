/*
 * Holds one table row for each interface kind and answers questions about a kind from its row. A
 * kind number is checked and turned into a row by InterfaceKindDescription, and the helpers that
 * take a number treat its null as a plain no. DevicePathOf goes on from the row to a device path,
 * with the mapping files of the driver's folder taken into account. InterfaceKindOfName works the
 * other way, from a user's text to the number.
 */
#include "core/InterfaceKinds.h"

#include "abi/TranslationMark.h"
#include "core/TData.h"
#include "devices/DeviceMapFiles.h"
#include "devices/KindDevice.h"
#include "platform/TextEncoding.h"

#include <algorithm>

namespace {

using enum TKindParameter;

// In milliseconds. Being nonzero, it is also what makes TakesTimeoutFromInitBlock true for the LAN
// row.
constexpr std::uint32_t MinUdpTimeoutMs = 1000;

DeviceChoice ComPortOf(const TInterfaceParameters &parameters)
{
    return ComPortDevice(parameters.ComPort);
}

DeviceChoice IsaCardOf(const TInterfaceParameters &parameters)
{
    return IsaCardDevice(parameters.IsaBase);
}

// Ignores its parameters but keeps them in the signature, because the table stores a pointer of
// one function type for every kind.
DeviceChoice PciCardOf(const TInterfaceParameters &)
{
    return PciCardDevice();
}

DeviceChoice UsbConverterOf(const TInterfaceParameters &)
{
    return UsbConverterDevice();
}

DeviceChoice MultiCardChannelOf(const TInterfaceParameters &parameters)
{
    return MultiCardChannelDevice(parameters.Channel);
}

// The order must follow TInterfaceKind, since the kind number is the index: ikLanConverter is 4
// and finds the LX-3310 row. Entries left out of InitEntries and Rows are zero, which is None. The
// position within InitEntries matters as well: the multi-channel card has three None before
// Channel, so its channel belongs to entry 3 of the Init block.
constexpr std::array<TInterfaceKindDescription, InterfaceKindCount> Descriptions{{
    {KV_TRANSLATE_NOOP("InterfaceKinds", "Standardní COMx   (protokol Vexlink-2)"),
     "COMx",
     {"com", "vexlink"},
     {"KCOM310.DLL", "libkcom310.so", "KCOM310"},
     TInitForm::Value,
     {ComPort},
     TFraming::Vexlink,
     {ComPort},
     ComPortOf,
     0},
    {KV_TRANSLATE_NOOP("InterfaceKinds", "ISA karta ISX-310   (protokol Vexlink-2)"),
     "ISX-310",
     {"isa"},
     {"KISX310.DLL", "libkisx310.so", "KISX310"},
     TInitForm::Value,
     {IsaBase},
     TFraming::Vexlink,
     {IsaBase},
     IsaCardOf,
     0},
    {KV_TRANSLATE_NOOP("InterfaceKinds", "PCI karta PCX-3310   (protokol Vexlink-2)"),
     "PCX-3310",
     {"pci"},
     {"KPCX3310.DLL", "libkpcx3310.so", "KPCX3310"},
     TInitForm::Plain,
     {},
     TFraming::Vexlink,
     {},
     PciCardOf,
     0},
    {KV_TRANSLATE_NOOP("InterfaceKinds", "USB konvertor USX-3310   (protokol Vexlink-2)"),
     "USX-3310",
     {"usb"},
     {"KUSX3310.DLL", "libkusx3310.so", "KUSX3310"},
     TInitForm::Plain,
     {},
     TFraming::Vexlink,
     {},
     UsbConverterOf,
     0},
    {KV_TRANSLATE_NOOP("InterfaceKinds", "LAN konvertor LX-3310   (protokol Vexlink-2)"),
     "LX-3310",
     {"lan", "udp"},
     {"KLX3310.DLL", "libklx3310.so", "KLX3310"},
     TInitForm::Block,
     {IpAddress, UdpPort, UdpTimeout, IpVersion},
     TFraming::Vexlink,
     {IpAddress, UdpPort, UdpTimeout, IpVersion},
     nullptr,
     MinUdpTimeoutMs},
    {KV_TRANSLATE_NOOP("InterfaceKinds", "Standardní COMx   (protokol Modbus RTU)"),
     "Modbus COMx",
     {"modbus"},
     {"KMCOM310.DLL", "libkmcom310.so", "KMCOM310"},
     TInitForm::Value,
     {ComPort},
     TFraming::Modbus,
     {ComPort, Parity},
     ComPortOf,
     0},
    {KV_TRANSLATE_NOOP("InterfaceKinds", "PCI karta PCX-3314Q   (protokol Vexlink-2)"),
     "PCX-3314Q",
     {"multi"},
     {"KPCX3314Q.DLL", "libkpcx3314q.so", "KPCX3314Q"},
     TInitForm::Block,
     {None, None, None, Channel},
     TFraming::Vexlink,
     {Channel},
     MultiCardChannelOf,
     0},
}};

} // namespace

const TInterfaceKindDescription *InterfaceKindDescription(std::uint8_t kind)
{
    // Kinds 0 to 6 give a pointer into the constant table, which stays valid for the whole run; 7
    // and above give null.
    return kind < Descriptions.size() ? &Descriptions[kind] : nullptr;
}

bool HasRow(const TInterfaceKindDescription &description, TKindParameter parameter)
{
    // Ask only for real parameters: None would be found in any row list with unused places.
    return std::find(description.Rows.begin(), description.Rows.end(), parameter) != description.Rows.end();
}

bool TakesTimeoutFromInitBlock(std::uint8_t kind)
{
    const auto *description = InterfaceKindDescription(kind);
    return description != nullptr && description->MinInitTimeoutMs != 0;
}

bool UsesModbusFraming(std::uint8_t kind)
{
    const auto *description = InterfaceKindDescription(kind);
    return description != nullptr && description->Framing == TFraming::Modbus;
}

std::string DevicePathOf(const TInterfaceKindDescription &description, const TInterfaceParameters &parameters,
                         const std::filesystem::path &libraryFolder)
{
    // The LAN row has no device function, so its path is empty and no mapping file is read.
    if (description.Device == nullptr)
        return {};
    // Without a library folder the map stays empty, and the choice is made from the device's own
    // data alone.
    DeviceMap map;
    if (!libraryFolder.empty())
        ReadDeviceMaps(libraryFolder, map);
    return ChooseDevicePath(description.Device(parameters), map);
}

TInterfaceParameters InterfaceParametersOf(const TData &data)
{
    // The address is a pointer into data.IpAddress, so the record must outlive the result and its
    // address must not be changed meanwhile.
    return {data.ComPortNumber,     data.IsaBaseAddress, data.IpAddress.c_str(), data.UdpPort,
            data.UdpTimeout,        data.IpVersion,      data.EuartIndex};
}

std::optional<std::uint8_t> InterfaceKindOfName(const std::string &text)
{
    // Only the user's text is folded before the alias comparison, so aliases in the table must be
    // written in folded form.
    const std::string folded = FoldCaseUtf8(text);
    // Aliases of all kinds are tried before any settings text or number. For the LAN converter,
    // LAN matches here, while LX-3310 and 4 match in the second loop. The unused second alias is
    // an empty view and is skipped, or an empty text would name the ISA card.
    for (std::uint8_t kind = 0; kind < InterfaceKindCount; ++kind) {
        for (const std::string_view alias : InterfaceKindDescription(kind)->Aliases)
            if (!alias.empty() && folded == alias)
                return kind;
    }
    for (std::uint8_t kind = 0; kind < InterfaceKindCount; ++kind) {
        // The number must be written just as to_string gives it: 4 is accepted, 04 is not.
        if (folded == FoldCaseUtf8(InterfaceKindDescription(kind)->SettingsText) || text == std::to_string(kind))
            return kind;
    }
    return std::nullopt;
}
