#include "sim/UdpServer.h"

#include <gtest/gtest.h>

namespace kvsim {
namespace {

TEST(UdpServer, ServesOnLoopbackOnly)
{
    SimulatedBus bus;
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

} // namespace
} // namespace kvsim
