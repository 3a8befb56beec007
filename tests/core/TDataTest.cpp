/*
 * Checks the starting values of the module configuration and of the program's data record, and
 * that a reset brings a fully altered record back to them. The second test builds on the first: it
 * compares the reset ModuleConfig as a whole with DefaultModuleConfig(), whose fields the first
 * test fixes one by one.
 */
#include "core/TData.h"

#include <gtest/gtest.h>

TEST(TData, DefaultModuleConfigHoldsTheModuleDefaults)
{
    const auto config = DefaultModuleConfig();
    EXPECT_EQ(config.Address, 1);
    EXPECT_EQ(config.BaudCode, 4);
    EXPECT_EQ(config.Reserved1, (std::array<std::uint8_t, 2>{0, 0}));
    EXPECT_EQ(config.AinRange, (std::array<std::uint8_t, 8>{}));
    EXPECT_EQ(config.Reserved2, 8);
    EXPECT_EQ(config.DinNegation, (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(config.DoutNegation, (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(config.DoutInitial, (std::array<std::uint8_t, 4>{}));
}

TEST(TData, SetDataDefaultsResetsEveryField)
{
    // Each field set here differs from its default, so a field that the reset forgets keeps its
    // odd value and fails below.
    TData data{};
    data.InterfaceKind = ikPciMultiCard;
    data.ModuleAddress = 9;
    data.BaudRate = 115200;
    data.Parity = 2;
    data.IsaBaseAddress = 0x280;
    data.ComPortNumber = 4;
    data.IpAddress = "10.0.0.1";
    data.UdpPort = 1;
    data.UdpTimeout = 1;
    data.IpVersion = 6;
    data.EuartIndex = 3;
    data.StatusText = "V pořádku";
    data.LinkHandle = 17;
    data.Connected = true;
    data.ModuleName = "KV-430   v.1.00";
    data.DriverInitBlock.fill(-1);
    data.ModuleConfig.AinRange.fill(4);

    SetDataDefaults(&data);

    EXPECT_EQ(data.InterfaceKind, ikComPort);
    EXPECT_EQ(data.ModuleAddress, 1);
    EXPECT_EQ(data.BaudRate, 9600u);
    EXPECT_EQ(data.Parity, 0);
    // 768 is 0x300, while the record held 0x280 (640) before the reset.
    EXPECT_EQ(data.IsaBaseAddress, 768);
    EXPECT_EQ(data.ComPortNumber, 1);
    EXPECT_EQ(data.IpAddress, "192.168.0.99");
    EXPECT_EQ(data.UdpPort, 5000);
    EXPECT_EQ(data.UdpTimeout, 2000u);
    EXPECT_EQ(data.IpVersion, 4);
    EXPECT_EQ(data.EuartIndex, 0);
    EXPECT_EQ(data.StatusText, "Připojení modulu dosud neinicializováno");
    EXPECT_EQ(data.LinkHandle, 0);
    EXPECT_FALSE(data.Connected);
    EXPECT_EQ(data.ModuleName, "");
    EXPECT_EQ(data.DriverInitBlock, TDriverInitBlock{});
    EXPECT_EQ(data.ModuleConfig, DefaultModuleConfig());

    // Null must be accepted. There is nothing to compare afterwards: reaching the end of the test
    // is the check.
    SetDataDefaults(nullptr);
}
