/*
 * Puts a simulated bus behind the transport that an interface kind expects. The constructor opens
 * either a UDP server or a pseudo-terminal with a serial server on it, and throws if that fails or
 * the kind is unknown. From then on one of the two servers is set, and the accessors answer for
 * whichever it is until Vanish drops it.
 */
#include "tests/e2e/ServedBus.h"

#include "core/TData.h"

#include <stdexcept>
#include <string>

namespace {

const char *LibraryOf(std::uint8_t kind)
{
    switch (kind) {
    case ikComPort:
        return "libkcom310.so";
    case ikModbusCom:
        return "libkmcom310.so";
    case ikLanConverter:
        return "libklx3310.so";
    default:
        throw std::invalid_argument("no simulated transport for kind " + std::to_string(kind));
    }
}

} // namespace

ServedBus::ServedBus(std::uint8_t kind, kvsim::SimulatedBus &bus) : folder_(LibraryOf(kind))
{
    std::string error;
    if (kind == ikLanConverter) {
        udp_ = kvsim::UdpServer::Open(bus, {}, error);
        if (!udp_)
            throw std::runtime_error(error);
        return;
    }
    auto terminal = kvsim::PseudoTerminal::Open(error);
    if (!terminal || !terminal->CreateLink(folder_.Path() / "ttyKV", error))
        throw std::runtime_error(error);
    folder_.MapComPort(ComPort, folder_.Path() / "ttyKV");
    // Taken before the move below empties the local pointer; the terminal itself stays at the same
    // address under its new owner.
    terminal_ = terminal.get();
    auto framing = kind == ikModbusCom ? kvsim::MakeModbusFraming() : kvsim::MakeVexlink2Framing();
    serial_ = std::make_unique<kvsim::SerialServer>(bus, std::move(terminal), std::move(framing),
                                                    kvsim::SerialServer::Options{});
}

ServedBus::~ServedBus() = default;

std::uint16_t ServedBus::UdpPort() const
{
    return udp_ ? udp_->Port() : 0;
}

std::optional<kvsim::LineFormat> ServedBus::Line() const
{
    return terminal_ != nullptr ? terminal_->Line() : std::nullopt;
}

void ServedBus::Vanish()
{
    // Cleared before its owner is destroyed, so that Line returns empty instead of following a
    // dangling pointer.
    terminal_ = nullptr;
    serial_.reset();
    udp_.reset();
}
