/*
 * Turns connection options into an open driver link and turns driver failures into messages and
 * exit codes. ConnectionFromArguments fills the connection in layers, LinkStartOf packs it for the
 * driver, and ConnectModule or OpenBus starts the link and records its handle in the same object.
 * Disconnect uses that handle and the interface kind to close it, so the kind must not change in
 * between. Start failures pass through ReportStartFailure, which adds a hint when the device
 * itself could not be opened.
 */
#include "Connection.h"

#include "Commands.h"
#include "ExitCode.h"

#include "abi/DriverCode.h"
#include "core/Settings.h"
#include "link/LinkBinding.h"
#include "module/ConnectionConversions.h"
#include "module/DriverInitBlock.h"
#include "module/InterfaceDevice.h"
#include "module/OpenFailureHint.h"
#include "module/SpeedList.h"

#include <algorithm>
#include <iostream>

// Lists the kinds in the order of their codes, each by its first alias. HelpText.cpp calls this
// while its constants are initialised, before main, so the tables read here have to be ready by
// then.
std::string KindNames(TKindParameter parameter)
{
    std::string names;
    for (std::uint8_t kind = 0; kind < InterfaceKindCount; ++kind) {
        const TInterfaceKindDescription &description = *InterfaceKindDescription(kind);
        if (parameter == TKindParameter::None || HasRow(description, parameter))
            names += (names.empty() ? "" : ", ") + std::string(description.Aliases.front());
    }
    return names;
}

// Each layer overwrites the one before, so an option wins over the settings file. The first bad
// option ends the work with the connection partly filled, and the caller must not open it.
bool ConnectionFromArguments(const TArguments &arguments, TConnection &connection, std::string &error)
{
    TData &data = connection.Data;
    SetDataDefaults(&data);
    LoadSettings(&data);
    if (const auto kind = arguments.Value("kind")) {
        const auto parsed = InterfaceKindOfName(*kind);
        if (!parsed) {
            error = "--kind " + *kind + ": use " + KindNames(TKindParameter::None) + " or 0.." +
                    std::to_string(InterfaceKindCount - 1);
            return false;
        }
        data.InterfaceKind = *parsed;
    }
    if (const auto port = arguments.Value("port")) {
        const auto parsed = ParseNumber(*port, 1, 255);
        if (!parsed) {
            error = "--port " + *port + ": a COM port number 1..255";
            return false;
        }
        data.ComPortNumber = static_cast<std::uint8_t>(*parsed);
    }
    if (const auto speed = arguments.Value("speed")) {
        const auto parsed = ParseNumber(*speed, 1, 10'000'000);
        // The range only limits the parsing; the list decides. 9601 lies within the range but is
        // refused, because it is not in SpeedListBaud.
        if (!parsed ||
            std::find(SpeedListBaud.begin(), SpeedListBaud.end(), *parsed) == SpeedListBaud.end()) {
            // The speeds are spelled out by hand, so a change of SpeedListBaud has to be repeated
            // in this text.
            error = "--speed " + *speed +
                    ": one of 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, "
                    "230400, 460800, 691200";
            return false;
        }
        data.BaudRate = static_cast<std::uint32_t>(*parsed);
    }
    if (const auto parity = arguments.Value("parity")) {
        const auto parsed = ParitySelectionOfName(*parity);
        if (!parsed) {
            error = "--parity " + *parity + ": even, odd or none";
            return false;
        }
        data.Parity = *parsed;
    }
    // The text is taken as given, with no check of its form here.
    if (const auto ip = arguments.Value("ip"))
        data.IpAddress = *ip;
    if (const auto udpPort = arguments.Value("udp-port")) {
        const auto parsed = ParseNumber(*udpPort, 1, 65535);
        if (!parsed) {
            error = "--udp-port " + *udpPort + ": 1..65535";
            return false;
        }
        data.UdpPort = static_cast<std::int32_t>(*parsed);
    }
    if (const auto address = arguments.Value("address")) {
        const auto parsed = ParseNumber(*address, 0, 255);
        if (!parsed) {
            error = "--address " + *address + ": a bus address 0..255";
            return false;
        }
        data.ModuleAddress = static_cast<std::uint8_t>(*parsed);
    }
    // Has to follow --speed, because the default reply timeout depends on the speed finally
    // chosen. An explicit --timeout then replaces it.
    connection.TimeoutMs = SpeedCodeToTimeout(BaudToSpeedCode(data.BaudRate));
    if (const auto timeout = arguments.Value("timeout")) {
        const auto parsed = ParseNumber(*timeout, 1, 60000);
        if (!parsed) {
            error = "--timeout " + *timeout + ": 1..60000 ms";
            return false;
        }
        connection.TimeoutMs = static_cast<std::int32_t>(*parsed);
        data.UdpTimeout = static_cast<std::uint32_t>(*parsed);
    } else if (const auto *description = InterfaceKindDescription(data.InterfaceKind)) {
        // Raises the stored UDP timeout to the least the kind needs: with a minimum of 1000, a
        // stored 300 becomes 1000 and 2000 stays. A --timeout given by the user is not raised.
        data.UdpTimeout = std::max(data.UdpTimeout, description->MinInitTimeoutMs);
    }
    return true;
}

// The block is also kept in Data. Since it refers to the IP address held there, the connection has
// to outlive the start and keep that text unchanged.
TLinkStart LinkStartOf(TConnection &connection)
{
    TData &data = connection.Data;
    const TDriverInitBlock block = DriverInitBlockOf(data.InterfaceKind, InterfaceParametersOf(data));
    data.DriverInitBlock = block;
    return {data.InterfaceKind,
            block,
            static_cast<std::int32_t>(data.BaudRate),
            connection.TimeoutMs,
            ParityCodeToDriver(data.Parity),
            data.ModuleAddress};
}

int ExitCodeOfLinkFailure(std::int32_t code)
{
    return code == DriverCode::Timeout ? ExitCode::ModuleNotFound : ExitCode::LinkError;
}

// The code is widened to 32 bits by the parameter, so a driver's one-byte code prints as a number
// and not as a character.
int ReportLinkFailure(std::int32_t code, const std::string &text, const std::string &where)
{
    std::cerr << "kvctl: " << (where.empty() ? "" : where + ": ") << code << ": " << text << '\n';
    return ExitCodeOfLinkFailure(code);
}

namespace {

// The driver's code and text, and for a device that could not be opened what the connection
// dialog would say about it: which device, and what to do.
int ReportStartFailure(const TConnection &connection, const TLinkStartResult &started)
{
    // The exit code is fixed before the hint is looked for, so the hint never alters it. A failure
    // at a later step means the device did open, and advice about opening it would mislead.
    const int exit = ReportLinkFailure(started.Code, started.Text);
    if (started.Step != TStartStep::Open)
        return exit;
    const TData &data = connection.Data;
    if (const auto device = InterfaceDeviceOf(data.InterfaceKind, InterfaceParametersOf(data))) {
        const std::string hint =
            OpenFailureHint(started.Code, device->Path, ChooseInMapFileText(device->Key, device->MapFile));
        if (!hint.empty())
            std::cerr << "kvctl: " << hint << '\n';
    }
    return exit;
}

} // namespace

// The handle, the connected flag and the name are set together and only on success.
int ConnectModule(TConnection &connection)
{
    const TLinkStartResult started = StartLink(LinkStartOf(connection));
    if (started.Code != 0)
        return ReportStartFailure(connection, started);
    connection.Data.LinkHandle = started.Handle;
    connection.Data.Connected = true;
    connection.Data.ModuleName = started.ModuleName;
    return ExitCode::Success;
}

// Leaves ModuleName alone, as no module has been asked; a caller that needs the name has to
// identify the module and store it.
int OpenBus(TConnection &connection)
{
    const TLinkStartResult opened = OpenLink(LinkStartOf(connection));
    if (opened.Code != 0)
        return ReportStartFailure(connection, opened);
    connection.Data.LinkHandle = opened.Handle;
    connection.Data.Connected = true;
    return ExitCode::Success;
}

int ConnectWithArguments(const std::string &command, const TArguments &arguments, TConnection &connection)
{
    std::string error;
    if (!ConnectionFromArguments(arguments, connection, error))
        return UsageError(command, error);
    return ConnectModule(connection);
}

// A handle of 0 stands for no open link, and then nothing is closed.
void Disconnect(TConnection &connection)
{
    if (connection.Data.LinkHandle != 0)
        LinkClose(connection.Data.InterfaceKind, connection.Data.LinkHandle);
    connection.Data.Connected = false;
}
