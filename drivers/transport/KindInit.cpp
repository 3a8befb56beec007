/*
 * Checks the arguments of each interface kind and passes DriverEntry::Init a callback that builds
 * the matching link. The serial kinds share one template that loads the device map, picks a path,
 * opens the port and wraps it in a link; the LAN kind opens a UDP endpoint instead. Arguments
 * refused before Init is reached go through Reject, which clears the handle itself. The callbacks
 * capture by reference, so they are usable only while the Init call is running.
 */
#include "drivers/transport/KindInit.h"

#include "abi/DriverCode.h"
#include "drivers/transport/DeviceLocation.h"
#include "drivers/transport/DriverEntry.h"
#include "drivers/transport/LanLink.h"
#include "drivers/transport/ModbusSerialLink.h"
#include "drivers/transport/Vexlink2SerialLink.h"

#include <cstring>
#include <random>
#include <type_traits>

namespace KindInit {
namespace {

// A sequence that a restarted driver is unlikely to repeat, so that a reply meant for an
// earlier run does not pass.
std::uint16_t RandomSequence()
{
    std::random_device device;
    return static_cast<std::uint16_t>(device());
}

template <typename SerialLink> std::int32_t InitSerial(std::int32_t *handle, const DeviceChoice &choice)
{
    return DriverEntry::Init(handle, [&choice](std::unique_ptr<Link> &link) {
        DeviceMap map;
        std::int32_t code = LoadLibraryDeviceMap(map);
        // Without a usable map no port is opened, and the link stays empty on each failure path.
        if (code != DriverCode::Ok)
            return code;
        std::unique_ptr<SerialPort> port;
        code = SerialPort::Open(ChooseDevicePath(choice, map), port);
        if (code != DriverCode::Ok)
            return code;
        // The choice is made at compile time because the two constructors differ: the Modbus link
        // takes just the port. The Vexlink-2 link also takes a starting sequence, cut to its low 8
        // bits, so 0x1234 starts at 0x34.
        if constexpr (std::is_same_v<SerialLink, Vexlink2SerialLink>)
            link = std::make_unique<SerialLink>(std::move(port), static_cast<std::uint8_t>(RandomSequence()));
        else
            link = std::make_unique<SerialLink>(std::move(port));
        return code;
    });
}

// Gives early refusals the same outcome as a failed Init, a handle of 0. It returns the code it
// was given so that a check can end in one statement, and it accepts a null handle.
std::int32_t Reject(std::int32_t *handle, std::int32_t code)
{
    if (handle != nullptr)
        *handle = 0;
    return code;
}

} // namespace

std::int32_t ComPortVexlink2(std::int32_t *handle, std::int32_t port)
{
    if (port < 1 || port > MaxComPort)
        return Reject(handle, DriverCode::InvalidParameter);
    return InitSerial<Vexlink2SerialLink>(handle, ComPortDevice(port));
}

std::int32_t IsaCard(std::int32_t *handle, std::int32_t baseAddress)
{
    // The upper limit makes the cast to 16 bits lossless; 0x10000 would otherwise turn into 0.
    if (baseAddress < 1 || baseAddress > 0xFFFF)
        return Reject(handle, DriverCode::InvalidParameter);
    return InitSerial<Vexlink2SerialLink>(handle, IsaCardDevice(static_cast<std::uint16_t>(baseAddress)));
}

std::int32_t PciCard(std::int32_t *handle)
{
    return InitSerial<Vexlink2SerialLink>(handle, PciCardDevice());
}

std::int32_t UsbConverter(std::int32_t *handle)
{
    return InitSerial<Vexlink2SerialLink>(handle, UsbConverterDevice());
}

std::int32_t LanConverter(std::int32_t *handle, const KvInitEntry *block)
{
    if (block == nullptr)
        return Reject(handle, DriverCode::InvalidParameter);
    // The block holds the address of the text as a number, which is turned back into a pointer
    // here.
    const auto *ipText =
        reinterpret_cast<const char *>(static_cast<std::intptr_t>(block[KV_INIT_LAN_IP_TEXT]));
    // At most 129 bytes are looked at, so text without a terminator is refused rather than read to
    // wherever a zero turns up. 128 characters pass, 129 do not.
    if (ipText == nullptr || strnlen(ipText, MaxIpTextLength + 1) > MaxIpTextLength)
        return Reject(handle, DriverCode::InvalidIpAddress);
    const KvInitEntry port = block[KV_INIT_LAN_UDP_PORT];
    const KvInitEntry timeoutMs = block[KV_INIT_LAN_UDP_TIMEOUT];
    const KvInitEntry ipVersion = block[KV_INIT_LAN_IP_VERSION];
    // Compared in the block's own type, before the casts below narrow the values.
    if (port < 1 || port > 0xFFFF || timeoutMs < 1 || timeoutMs > DriverEntry::MaxTimeoutMs ||
        (ipVersion != 4 && ipVersion != 6))
        return Reject(handle, DriverCode::InvalidParameter);

    const std::string address(ipText);
    return DriverEntry::Init(handle, [&](std::unique_ptr<Link> &link) {
        std::unique_ptr<UdpEndpoint> endpoint;
        const std::int32_t code = UdpEndpoint::Open(address, static_cast<std::uint16_t>(port),
                                                    static_cast<int>(ipVersion), endpoint);
        // The link takes over the endpoint only after a successful open. Its sequence starts at a
        // random 16-bit value.
        if (code == DriverCode::Ok)
            link =
                std::make_unique<LanLink>(std::move(endpoint), static_cast<int>(timeoutMs), RandomSequence());
        return code;
    });
}

std::int32_t ComPortModbus(std::int32_t *handle, std::int32_t port)
{
    if (port < 1 || port > MaxComPort)
        return Reject(handle, DriverCode::InvalidParameter);
    return InitSerial<ModbusSerialLink>(handle, ComPortDevice(port));
}

std::int32_t MultiCardChannel(std::int32_t *handle, const KvInitEntry *block)
{
    if (block == nullptr)
        return Reject(handle, DriverCode::InvalidParameter);
    const KvInitEntry channel = block[KV_INIT_MULTI_CARD_CHANNEL];
    // Channels count from 0, unlike COM ports, which start at 1.
    if (channel < 0 || channel > 3)
        return Reject(handle, DriverCode::InvalidParameter);
    return InitSerial<Vexlink2SerialLink>(handle, MultiCardChannelDevice(static_cast<int>(channel)));
}

} // namespace KindInit
