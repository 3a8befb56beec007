/*
 * Checks where the UDP server agrees to listen and that it can be stopped promptly from different
 * states. Open returns an empty result and fills the error text when it refuses a host, so the
 * tests look at both. For the stop test a plain socket plays the driver, because a fault takes
 * effect when a request arrives.
 */
#include "sim/UdpServer.h"

#include "drivers/protocol/LanDatagram.h"
#include "sim/FaultPlan.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kvsim {
namespace {

TEST(UdpServer, ServesOnLoopbackOnly)
{
    SimulatedBus bus;
    // The wildcard addresses would listen beyond loopback, and even the name localhost is refused:
    // a host has to be a loopback address in figures.
    for (const char *host : {"0.0.0.0", "192.168.0.99", "::", "localhost"}) {
        std::string error;
        UdpServer::Options options;
        options.Host = host;
        EXPECT_FALSE(UdpServer::Open(bus, options, error)) << host;
        EXPECT_FALSE(error.empty());
    }
    for (const char *host : {"127.0.0.1", "127.0.0.2", "::1"}) {
        std::string error;
        UdpServer::Options options;
        options.Host = host;
        const auto server = UdpServer::Open(bus, options, error);
        ASSERT_TRUE(server) << host << ": " << error;
        EXPECT_NE(server->Port(), 0) << "a free port is chosen";
    }
}

// The server blocks in its receive; stopping must reach it there, in a delayed answer, and after
// a vanish fault has closed its socket.
TEST(UdpServer, StopsWhileWaitingForARequestOrSleepingOutADelayOrAfterVanishing)
{
    for (const char *fault : {"", "delay:ms=60000", "vanish"}) {
        SimulatedBus bus;
        bus.Add(std::make_unique<SimulatedModule>(ModuleModel::KV430, 1));
        std::string error;
        // An empty fault stands for a server that no request has reached, still blocked in its
        // receive.
        if (*fault != '\0')
            bus.Faults().Add(*ParseFaultRule(fault, error));
        auto server = UdpServer::Open(bus, {}, error);
        ASSERT_TRUE(server) << error;
        if (*fault != '\0') {
            const int driver = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(server->Port());
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const auto request = LanDatagram::EncodeRequest(7, {1, 200, 0, 0, {0, 0, 0, 0}});
            ::sendto(driver, request.data(), request.size(), 0, reinterpret_cast<sockaddr *>(&address),
                     sizeof address);
            ::close(driver);
            // Gives the server time to take the datagram and enter the delay or close its socket
            // before Stop is called.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const auto started = std::chrono::steady_clock::now();
        server->Stop();
        // The bound is far below the 60 s delay, so a Stop that slept the delay out would fail
        // here.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << fault;
    }
}

} // namespace
} // namespace kvsim
