#include "module/InterfaceDevice.h"

#include <gtest/gtest.h>

namespace {

struct SameDeviceCase {
    const char *What;
    std::uint8_t Kind;
    TInterfaceParameters Parameters;
    std::uint8_t OtherKind;
    TInterfaceParameters OtherParameters;
    bool Same;
};

TEST(SameInterfaceDevice, TellsWhetherASecondLinkWouldNeedTheDeviceOfTheFirst)
{
    const SameDeviceCase cases[] = {
        {"one COM port", ikComPort, {.ComPort = 1}, ikComPort, {.ComPort = 1}, true},
        {"both serial kinds share COM1", ikComPort, {.ComPort = 1}, ikModbusCom, {.ComPort = 1}, true},
        {"two COM ports", ikComPort, {.ComPort = 1}, ikModbusCom, {.ComPort = 2}, false},
        {"one converter",
         ikLanConverter,
         {.IpAddress = "10.0.0.5", .UdpPort = 3001, .UdpTimeoutMs = 100},
         ikLanConverter,
         {.IpAddress = "10.0.0.5", .UdpPort = 3001, .UdpTimeoutMs = 900},
         true},
        {"another converter",
         ikLanConverter,
         {.IpAddress = "10.0.0.5", .UdpPort = 3001},
         ikLanConverter,
         {.IpAddress = "10.0.0.6", .UdpPort = 3001},
         false},
        {"another port of the converter",
         ikLanConverter,
         {.IpAddress = "10.0.0.5", .UdpPort = 3001},
         ikLanConverter,
         {.IpAddress = "10.0.0.5", .UdpPort = 3002},
         false},
        {"a converter and a COM port",
         ikLanConverter,
         {.IpAddress = "10.0.0.5", .UdpPort = 3001},
         ikComPort,
         {.ComPort = 1},
         false},
        {"one ISA card", ikIsaCard, {.IsaBase = 0x300}, ikIsaCard, {.IsaBase = 0x300}, true},
        {"two ISA cards", ikIsaCard, {.IsaBase = 0x300}, ikIsaCard, {.IsaBase = 0x320}, false},
        {"two channels of the multi-card",
         ikPciMultiCard,
         {.Channel = 0},
         ikPciMultiCard,
         {.Channel = 1},
         false},
        {"a card and a converter", ikPciCard, {}, ikLanConverter, {}, false},
    };
    for (const SameDeviceCase &c : cases) {
        EXPECT_EQ(SameInterfaceDevice(c.Kind, c.Parameters, c.OtherKind, c.OtherParameters), c.Same)
            << c.What;
        EXPECT_EQ(SameInterfaceDevice(c.OtherKind, c.OtherParameters, c.Kind, c.Parameters), c.Same)
            << c.What;
    }
}

} // namespace
