/*
 * Puts a simulated module behind a driver library and hides which wire lies between them. The
 * constructor starts the serial or UDP server first, then opens and configures the driver's link
 * to it, and later calls reuse the stored kind and handle. A server that cannot start throws,
 * while a link that cannot be opened or configured leaves its code for the caller to check before
 * sending requests.
 */
#include "SimulatedLink.h"

#include "link/LinkErrorString.h"
#include "module/DriverInitBlock.h"
#include "module/ModuleExchange.h"

#include <stdexcept>

namespace kvsim::test {

namespace {

constexpr std::int32_t ComPort = 1;
constexpr std::int32_t Attempts = 2;
constexpr std::int32_t NoParity = 0;

const char *LibraryOf(Wire wire)
{
    switch (wire) {
    case Wire::Vexlink2Pty:
        return "libkcom310.so";
    case Wire::ModbusPty:
        return "libkmcom310.so";
    default:
        return "libklx3310.so";
    }
}

} // namespace

std::ostream &operator<<(std::ostream &out, Wire wire)
{
    switch (wire) {
    case Wire::Vexlink2Pty:
        return out << "Vexlink2Pty";
    case Wire::ModbusPty:
        return out << "ModbusPty";
    case Wire::UdpIpv4:
        return out << "UdpIpv4";
    case Wire::UdpIpv6:
        return out << "UdpIpv6";
    }
    return out;
}

bool IsSerial(Wire wire)
{
    return wire == Wire::Vexlink2Pty || wire == Wire::ModbusPty;
}

SimulatedLink::SimulatedLink(Wire wire, SimulatedBus &bus, SerialServer::Options serialOptions,
                             std::int32_t timeoutMs)
    : timeoutMs_(timeoutMs), folder_(LibraryOf(wire))
{
    TDriverInitBlock block;
    std::string error;
    if (IsSerial(wire)) {
        kind_ = wire == Wire::ModbusPty ? ikModbusCom : ikComPort;
        auto terminal = PseudoTerminal::Open(error);
        // Through a symbolic link, as a run script would name the port.
        if (!terminal || !terminal->CreateLink(folder_.Path() / "ttyKV", error))
            throw std::runtime_error(error);
        // The mapping has to name the port before LinkOpen below asks the driver for it.
        folder_.MapComPort(ComPort, folder_.Path() / "ttyKV");
        auto framing = wire == Wire::ModbusPty ? MakeModbusFraming() : MakeVexlink2Framing();
        // Overrides whatever the caller passed: the silence before a reply follows from the wire,
        // not from the test.
        serialOptions.SilentIntervalBeforeReply = wire == Wire::ModbusPty;
        serial_ = std::make_unique<SerialServer>(bus, std::move(terminal), std::move(framing), serialOptions);
        block = ComPortInitBlock(ComPort);
    } else {
        kind_ = ikLanConverter;
        UdpServer::Options options;
        options.Host = wire == Wire::UdpIpv6 ? "::1" : "127.0.0.1";
        udp_ = UdpServer::Open(bus, options, error);
        if (!udp_)
            throw std::runtime_error(error);
        ipText_ = options.Host;
        // The port is known only once the server is open, so the block is built after it.
        block = LanInitBlock(ipText_, udp_->Port(), timeoutMs_, wire == Wire::UdpIpv6 ? 6 : 4);
    }
    openCode_ = LinkOpen(kind_, handle_, block);
    // Configures only an opened link, so openCode_ holds the first failure, and 0 means that both
    // steps succeeded.
    if (openCode_ == 0)
        openCode_ = LinkSetConfig(kind_, handle_, 9600, timeoutMs_, Attempts, NoParity);
}

SimulatedLink::~SimulatedLink()
{
    // The link goes first, while the server at the other end still exists.
    LinkClose(kind_, handle_);
    serial_.reset();
    udp_.reset();
}

SimulatedLink::Reply SimulatedLink::Request(std::uint8_t address, std::uint8_t command,
                                            std::uint8_t parameter, std::array<std::uint8_t, 4> data)
{
    const TModuleReply reply = RequestModule({kind_, handle_, address}, command, parameter, data);
    return {reply.ErrorCode, reply.Status, reply.Data};
}

std::string SimulatedLink::ErrorText(std::int32_t code) const
{
    return LinkErrorString(kind_, code);
}

std::int32_t SimulatedLink::SetSpeed(std::int32_t baud)
{
    // LinkSetConfig takes the whole configuration, so the timeout, attempts and parity of the
    // constructor are repeated and only the speed changes.
    return LinkSetConfig(kind_, handle_, baud, timeoutMs_, Attempts, NoParity);
}

} // namespace kvsim::test
