/*
 * Builds the whole chain in the constructor: a module on a simulated bus, a server for that bus
 * over UDP or a pseudo-terminal, a folder for the matching driver library, and last the link
 * opened through it. Set-up failures end up as text in error_, so a caller checks Error() before
 * it exchanges anything with Target().
 */
#include "bench/ServedLink.h"

#include "link/LinkBinding.h"
#include "module/DriverInitBlock.h"
#include "module/LinkStartUp.h"
#include "sim/PseudoTerminal.h"

namespace {

constexpr std::int32_t Baud = 115200;
constexpr std::int32_t TimeoutMs = 500;
constexpr std::int32_t LanAttempts = 4;

} // namespace

ServedLink::ServedLink(TTransport transport)
{
    using namespace kvsim;
    bus_.Add(std::make_unique<SimulatedModule>(ModuleModel::KV430, ModuleAddress));
    if (transport == TTransport::LanConverterOverUdp) {
        udp_ = UdpServer::Open(bus_, {}, error_);
        if (!udp_)
            return;
        folder_ = std::make_unique<test::TestDriverFolder>("libklx3310.so");
        kind_ = ikLanConverter;
        const std::string ip = "127.0.0.1";
        if (LinkOpen(kind_, handle_, LanInitBlock(ip, udp_->Port(), TimeoutMs, LanAttempts)) != 0)
            error_ = "link not opened";
        return;
    }

    const bool modbus = transport == TTransport::ModbusRtuOverPty;
    auto terminal = PseudoTerminal::Open(error_);
    if (!terminal)
        return;
    folder_ = std::make_unique<test::TestDriverFolder>(modbus ? "libkmcom310.so" : "libkcom310.so");
    // The driver's COM port 1 leads to the slave side of the terminal, the same 1 that
    // ComPortInitBlock gets below. The path has to be read here, before the terminal is moved into
    // the server.
    folder_->MapComPort(1, terminal->SlavePath());
    serial_ = std::make_unique<SerialServer>(bus_, std::move(terminal),
                                             modbus ? MakeModbusFraming() : MakeVexlink2Framing(),
                                             SerialServer::Options{});
    kind_ = modbus ? ikModbusCom : ikComPort;
    // Identified, as every link start: that also shows the Modbus driver whether the line echoes.
    if (LinkOpen(kind_, handle_, ComPortInitBlock(1)) != 0 ||
        LinkSetConfig(kind_, handle_, Baud, TimeoutMs, 1, 0) != 0 || IdentifyModule(Target()).ErrorCode != 0)
        error_ = "link not opened";
}

ServedLink::~ServedLink()
{
    // The body runs before the members are destroyed, so the link closes while its server still
    // exists. A handle left by a start that failed after opening is closed too.
    if (handle_ != 0)
        LinkClose(kind_, handle_);
}
