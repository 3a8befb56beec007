// The kvsim program as a run script uses it: started, found through its ready line, stopped
// by a signal.

#include "ChildProcess.h"
#include "TestDriverFolder.h"

#include "link/LinkBinding.h"
#include "link/ModuleRequest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace kvsim::test {
namespace {

using namespace std::chrono_literals;

constexpr auto Bound = 10s;

class TemporaryFolder {
public:
    TemporaryFolder()
        : path_(std::filesystem::temp_directory_path() / ("kvsim-process-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path &Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Identity of the module at the address through an open link; the driver's code on failure.
std::string Identify(std::uint8_t kind, std::int32_t handle, std::uint8_t address)
{
    std::string identity;
    for (std::uint8_t part = 0; part < 3; ++part) {
        std::uint8_t status = 0, d1 = 0, d2 = 0, d3 = 0, d4 = 0, code = 0;
        TReplyBuffer reply{};
        ModuleRequest(kind, handle, address, 200, part, status, d1, d2, d3, d4, code, reply);
        if (code != 0)
            return "code " + std::to_string(code);
        identity += {char(d1), char(d2), char(d3), char(d4)};
    }
    return identity;
}

std::uint8_t WriteConfigByte(std::uint8_t kind, std::int32_t handle, std::uint8_t address,
                             std::uint8_t memory, std::uint8_t value)
{
    std::uint8_t status = 0, d1 = memory, d2 = memory, d3 = value, d4 = value, code = 0;
    TReplyBuffer reply{};
    ModuleRequest(kind, handle, address, 103, 0, status, d1, d2, d3, d4, code, reply);
    return code;
}

TEST(KvsimProgram, HelpExplainsItsOptions)
{
    ChildProcess kvsim({KVSIM_PATH, "--help"});
    ASSERT_TRUE(kvsim.Started());
    EXPECT_EQ(kvsim.Wait(Bound), 0);
    const std::string help = kvsim.RemainingOutput();
    EXPECT_NE(help.find("Usage: kvsim"), std::string::npos);
    EXPECT_NE(help.find("--fault"), std::string::npos);
}

TEST(KvsimProgram, RefusesABadCommandLine)
{
    ChildProcess kvsim({KVSIM_PATH, "--module", "KV-999"});
    ASSERT_TRUE(kvsim.Started());
    EXPECT_EQ(kvsim.Wait(Bound), 2);
    EXPECT_NE(kvsim.ErrorOutput().find("unknown module"), std::string::npos);
}

TEST(KvsimProgram, ServesUdpUntilTerminated)
{
    ChildProcess kvsim({KVSIM_PATH, "--transport", "udp", "--udp-host", "::1", "--module", "KV-232:4"});
    ASSERT_TRUE(kvsim.Started());
    const auto port = kvsim.ReadLine(Bound);
    ASSERT_TRUE(port) << kvsim.ErrorOutput();

    TestDriverFolder folder("libklx3310.so");
    const std::string ip = "::1";
    TDriverInitBlock block{};
    block[0] = reinterpret_cast<KvInitEntry>(ip.c_str());
    block[1] = std::stoi(*port);
    block[2] = 500;
    block[3] = 6;
    std::int32_t handle = 0;
    ASSERT_EQ(LinkOpen(ikLanConverter, handle, block), 0);
    EXPECT_EQ(Identify(ikLanConverter, handle, 4), "KV-232  1.05");
    LinkClose(ikLanConverter, handle);

    kvsim.Signal(SIGTERM);
    EXPECT_EQ(kvsim.Wait(Bound), 0);
}

// The run script's set-up: a KV-430 at address 1 on COM1 of the kind-0 driver, through the
// link named in the mapping file; its memory kept in a file across a restart.
TEST(KvsimProgram, ServesAComPortThroughItsLinkAndKeepsItsMemory)
{
    TemporaryFolder scratch;
    const auto link = scratch.Path() / "kvsim-com1";
    const auto memory = scratch.Path() / "kv430.mem";
    TestDriverFolder folder("libkcom310.so");
    folder.MapComPort(1, link);
    TDriverInitBlock block{};
    block[0] = 1;
    const std::vector<std::string> command{KVSIM_PATH,    "--module", "KV-430:1",     "--link",
                                           link.string(), "--memory", memory.string()};
    {
        ChildProcess kvsim(command);
        ASSERT_TRUE(kvsim.Started());
        const auto path = kvsim.ReadLine(Bound);
        ASSERT_TRUE(path) << kvsim.ErrorOutput();
        EXPECT_EQ(std::filesystem::read_symlink(link), *path);

        std::int32_t handle = 0;
        ASSERT_EQ(LinkOpen(ikComPort, handle, block), 0);
        ASSERT_EQ(LinkSetConfig(ikComPort, handle, 9600, 500, 2, 0), 0);
        EXPECT_EQ(Identify(ikComPort, handle, 1), "KV-430  1.05");
        EXPECT_EQ(WriteConfigByte(ikComPort, handle, 1, 63, 5), 0);
        LinkClose(ikComPort, handle);

        kvsim.Signal(SIGINT);
        EXPECT_EQ(kvsim.Wait(Bound), 0);
        EXPECT_FALSE(std::filesystem::is_symlink(link)) << "the link goes with the program";
    }
    ChildProcess restarted(command);
    ASSERT_TRUE(restarted.Started());
    ASSERT_TRUE(restarted.ReadLine(Bound)) << restarted.ErrorOutput();
    std::int32_t handle = 0;
    ASSERT_EQ(LinkOpen(ikComPort, handle, block), 0);
    ASSERT_EQ(LinkSetConfig(ikComPort, handle, 9600, 500, 1, 0), 0);
    EXPECT_EQ(Identify(ikComPort, handle, 5), "KV-430  1.05");
    // The old address is meant to go unanswered: a short timeout is enough.
    ASSERT_EQ(LinkSetConfig(ikComPort, handle, 9600, 100, 1, 0), 0);
    EXPECT_EQ(Identify(ikComPort, handle, 1), "code 4");
    LinkClose(ikComPort, handle);
    restarted.Signal(SIGTERM);
    EXPECT_EQ(restarted.Wait(Bound), 0);
}

} // namespace
} // namespace kvsim::test
