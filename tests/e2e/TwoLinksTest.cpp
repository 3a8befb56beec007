// Two links open at once in one process, each through its own real driver to its own simulated
// module, read in turn.

#include "tests/e2e/ServedBus.h"

#include "link/LinkBinding.h"
#include "module/DriverInitBlock.h"
#include "module/LinkStartUp.h"
#include "sim/SimulatedBus.h"
#include "ui/live/TForm11.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using kvsim::ModuleModel;

// Both modules answer to this address, on separate buses, so a reply can only be traced to its
// module by the link it came through.
constexpr std::uint8_t Address = 1;

TLinkStart StartOf(std::uint8_t kind, TDriverInitBlock block)
{
    return {kind, block, 9600, 500, 0, Address};
}

TEST(TwoLinks, ALanModuleAndAPseudoTerminalModuleAreReadInTurnThroughTheirOwnLinks)
{
    kvsim::SimulatedBus lanBus;
    lanBus.Add(std::make_unique<kvsim::SimulatedModule>(ModuleModel::KV430, Address));
    kvsim::SimulatedBus serialBus;
    serialBus.Add(std::make_unique<kvsim::SimulatedModule>(ModuleModel::KV232, Address));

    // Each served bus makes its own driver folder the current one, so each link is opened
    // while its folder is.
    ServedBus lan(ikLanConverter, lanBus);
    // A named string keeps the text alive to the end of the test, past the StartLink statement
    // that uses it.
    const std::string ip = "127.0.0.1"; // the Init block holds its address
    const TLinkStartResult lanLink =
        StartLink(StartOf(ikLanConverter, LanInitBlock(ip, lan.UdpPort(), 500, 4)));
    // ASSERT, since nothing below makes sense without this handle.
    ASSERT_EQ(lanLink.Code, 0) << lanLink.Text;
    ServedBus serial(ikComPort, serialBus);
    const TLinkStartResult serialLink = StartLink(StartOf(ikComPort, ComPortInitBlock(ServedBus::ComPort)));
    ASSERT_EQ(serialLink.Code, 0) << serialLink.Text;

    // The two models differ, so a request that went out on the wrong link would show as the wrong
    // module name. Taking turns five times also shows that using one link does not upset the next
    // read on the other.
    for (int turn = 0; turn < 5; ++turn) {
        const TIdentity fromLan = IdentifyModule({ikLanConverter, lanLink.Handle, Address});
        const TIdentity fromSerial = IdentifyModule({ikComPort, serialLink.Handle, Address});
        ASSERT_EQ(fromLan.ErrorCode, 0) << turn;
        ASSERT_EQ(fromSerial.ErrorCode, 0) << turn;
        EXPECT_TRUE(fromLan.ModuleName.starts_with("KV-430")) << fromLan.ModuleName;
        EXPECT_TRUE(fromSerial.ModuleName.starts_with("KV-232")) << fromSerial.ModuleName;
    }

    // Closing one leaves the other working.
    std::int32_t handle = lanLink.Handle;
    EXPECT_EQ(LinkClose(ikLanConverter, handle), 0);
    EXPECT_EQ(IdentifyModule({ikComPort, serialLink.Handle, Address}).ErrorCode, 0);
    // The start results are const, so LinkClose works on this copy, used for one handle after the
    // other.
    handle = serialLink.Handle;
    EXPECT_EQ(LinkClose(ikComPort, handle), 0);
}

// Inputs as applied, not negated.
std::unique_ptr<kvsim::SimulatedModule> InputModule()
{
    auto module = std::make_unique<kvsim::SimulatedModule>(ModuleModel::KV430, Address);
    for (std::uint8_t byte = 0; byte < 4; ++byte) {
        // Eight cells, two for each byte: 33 and 34, then 36 and 37, 39 and 40, 42 and 43. Cells
        // 35, 38 and 41 in between are left alone. The module is set up before a bus owns it.
        for (const std::uint8_t cell : {33 + 3 * byte, 34 + 3 * byte})
            module->Handle({Address, 103, 0, 0, {cell, cell, 0x00, 0x00}});
    }
    return module;
}

TData DataOf(std::uint8_t kind, const TLinkStartResult &link)
{
    TData data{};
    // Defaults come first, so that they cannot replace the link fields set below.
    SetDataDefaults(&data);
    data.InterfaceKind = kind;
    data.LinkHandle = link.Handle;
    data.Connected = true;
    data.ModuleAddress = Address;
    return data;
}

// Two monitors open at once, each polling its own link on that link's thread.
TEST(TwoLinks, TwoInputMonitorsEachFollowTheirOwnModule)
{
    kvsim::SimulatedBus lanBus;
    lanBus.Add(InputModule());
    kvsim::SimulatedBus serialBus;
    serialBus.Add(InputModule());
    ServedBus lan(ikLanConverter, lanBus);
    const TLinkStartResult lanLink =
        StartLink(StartOf(ikLanConverter, LanInitBlock("127.0.0.1", lan.UdpPort(), 500, 4)));
    ASSERT_EQ(lanLink.Code, 0) << lanLink.Text;
    ServedBus serial(ikComPort, serialBus);
    const TLinkStartResult serialLink = StartLink(StartOf(ikComPort, ComPortInitBlock(ServedBus::ComPort)));
    ASSERT_EQ(serialLink.Code, 0) << serialLink.Text;

    // Declared outside the windows' block, because each window keeps a pointer to its data and
    // must be gone before it.
    TData lanData = DataOf(ikLanConverter, lanLink);
    TData serialData = DataOf(ikComPort, serialLink);
    {
        // The inner block destroys both windows before their links are closed at the end.
        TForm11 lanWindow;
        TForm11 serialWindow;
        lanWindow.Data = &lanData;
        serialWindow.Data = &serialData;
        lanWindow.show();
        serialWindow.show();
        for (int bit = 0; bit < 4; ++bit) {
            SCOPED_TRACE(bit);
            // The two modules get mirrored inputs. At bit 0 the LAN module has mask 0x00000001,
            // shown by label 33, and the serial one 0x80000000, shown by label 64; at bit 3 the
            // labels are 36 and 61.
            lanBus.WithModule(0,
                              [bit](kvsim::SimulatedModule &module) { module.SetDigitalInputs(1u << bit); });
            serialBus.WithModule(
                0, [bit](kvsim::SimulatedModule &module) { module.SetDigitalInputs(1u << (31 - bit)); });
            // The labels change only after a poll has come back, so the wait keeps the event loop
            // running, for at most 5 s.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return lanWindow.Label(33 + bit)->text() == QStringLiteral("1") &&
                           serialWindow.Label(64 - bit)->text() == QStringLiteral("1");
                },
                5000));
            // The mirrored label of each window must still be 0. If the windows read each other's
            // module, these two would show 1 instead.
            EXPECT_EQ(lanWindow.Label(64 - bit)->text(), QStringLiteral("0"));
            EXPECT_EQ(serialWindow.Label(33 + bit)->text(), QStringLiteral("0"));
        }
        lanWindow.reject();
        serialWindow.reject();
        // Both windows have to be hidden before their block ends and the links go.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !lanWindow.isVisible() && !serialWindow.isVisible(); }, 5000));
    }
    std::int32_t handle = lanLink.Handle;
    EXPECT_EQ(LinkClose(ikLanConverter, handle), 0);
    handle = serialLink.Handle;
    EXPECT_EQ(LinkClose(ikComPort, handle), 0);
}

} // namespace
