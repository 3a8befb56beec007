// kvsim: simulated KV modules on a pseudo-terminal or over UDP, until SIGINT, SIGTERM or SIGHUP.

#include "sim/BusSetup.h"
#include "sim/ControlSocket.h"
#include "sim/KvsimOptions.h"
#include "sim/PseudoTerminal.h"
#include "sim/SerialServer.h"
#include "sim/UdpServer.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string_view>
#include <vector>

namespace {

// The signals must already be blocked in the calling thread. One that arrives during start-up
// therefore stays pending and is taken here at once, so the servers are still shut down in order.
void WaitForTermination(const sigset_t &signals)
{
    int signal = 0;
    while (::sigwait(&signals, &signal) != 0) {
    }
}

} // namespace

int main(int argc, char **argv)
{
    using namespace kvsim;

    // Blocked before any thread starts, so the servers' threads never take them.
    sigset_t signals;
    ::sigemptyset(&signals);
    ::sigaddset(&signals, SIGINT);
    ::sigaddset(&signals, SIGTERM);
    ::sigaddset(&signals, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A write to a connection whose other end has gone then fails with EPIPE instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    std::string error;
    const auto options = ParseKvsimOptions(arguments, error);
    // Bad arguments end with status 2, a failure to set something up further down with 1.
    if (!options) {
        std::cerr << "kvsim: " << error << "\nTry 'kvsim --help'.\n";
        return 2;
    }
    if (options->Help) {
        std::cout << KvsimHelpText();
        return 0;
    }

    // Declared before the servers, which are handed a reference to it: on every return, early ones
    // included, they are destroyed first.
    SimulatedBus bus;
    if (!SetUpBus(*options, bus, error)) {
        std::cerr << "kvsim: " << error << '\n';
        return 1;
    }

    if (options->ShowOutputs) {
        // Reports go to stderr, so that stdout carries only the port or the terminal path.
        bus.SetOutputReport([](std::uint8_t address, std::uint32_t levels) {
            std::fprintf(stderr, "kvsim: module %u outputs 0x%08X\n", unsigned(address), unsigned(levels));
        });
    }

    // Before the servers start their threads: it sets the file mode mask for a moment.
    std::unique_ptr<ControlServer> control;
    if (options->ControlSocket) {
        control = ControlServer::Open(bus, *options->ControlSocket, error);
        if (!control) {
            std::cerr << "kvsim: " << error << '\n';
            return 1;
        }
    }

    std::unique_ptr<SerialServer> serial;
    std::unique_ptr<UdpServer> udp;
    if (options->Kind == Transport::Udp) {
        UdpServer::Options udpOptions;
        udpOptions.Host = options->UdpHost;
        udpOptions.Port = options->UdpPort;
        udpOptions.EmulateWireTime = options->WireTime;
        // Only the speed is replaced; the rest of the line format keeps its defaults.
        udpOptions.BusLine.Baud = options->WireBaud;
        udp = UdpServer::Open(bus, udpOptions, error);
        if (!udp) {
            std::cerr << "kvsim: " << error << '\n';
            return 1;
        }
        // Asks the server, not the options: with port 0 the system has picked the number.
        // std::endl flushes, so a script reading through a pipe gets the line while kvsim runs on.
        std::cout << udp->Port() << std::endl;
    } else {
        auto terminal = PseudoTerminal::Open(error);
        // CreateLink is tried only on an opened terminal; error holds the message of whichever
        // step failed.
        if (!terminal || (options->Link && !terminal->CreateLink(*options->Link, error))) {
            std::cerr << "kvsim: " << error << '\n';
            return 1;
        }
        const bool modbus = options->Kind == Transport::Modbus;
        // The server takes over the terminal, so the path printed below has to come from the
        // server.
        serial = std::make_unique<SerialServer>(bus, std::move(terminal),
                                                modbus ? MakeModbusFraming() : MakeVexlink2Framing(),
                                                SerialServer::Options{options->WireTime, modbus});
        std::cout << serial->SlavePath() << std::endl;
    }

    WaitForTermination(signals);
    // Stopping the servers closes the pseudo-terminal and removes the link.
    serial.reset();
    // Only one of the two servers was created; resetting the empty pointer does nothing.
    udp.reset();
    control.reset();
    return 0;
}
