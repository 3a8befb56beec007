// The kvsim program as a run script uses it: started, found through its ready line, stopped
// by a signal.

#include "ChildProcess.h"
#include "tests/support/TestDriverFolder.h"

#include "link/LinkBinding.h"
#include "module/ConfigMemory.h"
#include "module/DriverInitBlock.h"
#include "module/ModuleExchange.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <unistd.h>

namespace kvsim::test {
namespace {

using namespace std::chrono_literals;

// The longest wait for a line or for the end of the child. A healthy program answers much sooner,
// so the value costs time only when a test fails.
constexpr auto Bound = 10s;

// Removes the folder in its destructor, so it also goes when a failed assertion leaves the test
// early. The process id in the name keeps test programs that run at the same time apart.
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
        // Each part brings four characters. The first failure ends the loop and returns text such
        // as "code 4", which cannot be mistaken for an identity, so callers compare one string in
        // either case.
        const TModuleReply reply = RequestModule({kind, handle, address}, 200, part);
        if (reply.ErrorCode != 0)
            return "code " + std::to_string(reply.ErrorCode);
        for (const std::uint8_t character : reply.Data)
            identity += char(character);
    }
    return identity;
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
    // A bad command line ends with status 2, not with the 0 of a normal end, and the reason goes
    // to standard error.
    EXPECT_EQ(kvsim.Wait(Bound), 2);
    EXPECT_NE(kvsim.ErrorOutput().find("unknown module"), std::string::npos);
}

TEST(KvsimProgram, ServesUdpUntilTerminated)
{
    // No port is given, so the test has to learn it from the program.
    ChildProcess kvsim({KVSIM_PATH, "--transport", "udp", "--udp-host", "::1", "--module", "KV-232:4"});
    ASSERT_TRUE(kvsim.Started());
    // Over UDP the ready line is the bare port number. Waiting for it also makes sure that the
    // program is serving before the link is opened.
    const auto port = kvsim.ReadLine(Bound);
    ASSERT_TRUE(port) << kvsim.ErrorOutput();

    TestDriverFolder folder("libklx3310.so");
    const std::string ip = "::1";
    const TDriverInitBlock block = LanInitBlock(ip, std::stoi(*port), 500, 6);
    std::int32_t handle = 0;
    ASSERT_EQ(LinkOpen(ikLanConverter, handle, block), 0);
    EXPECT_EQ(Identify(ikLanConverter, handle, 4), "KV-232  1.05");
    LinkClose(ikLanConverter, handle);

    kvsim.Signal(SIGTERM);
    // A status of 0 shows that the program handled the signal and ended by itself; by default
    // SIGTERM would have killed it.
    EXPECT_EQ(kvsim.Wait(Bound), 0);
}

// Inputs that toggle on their own, and each change of the outputs reported on standard error.
TEST(KvsimProgram, TogglesInputsAndReportsOutputs)
{
    ChildProcess kvsim({KVSIM_PATH, "--transport", "udp", "--show-outputs", "--module", "KV-430:2",
                        "--din-toggle", "0x1@20"});
    ASSERT_TRUE(kvsim.Started());
    const auto port = kvsim.ReadLine(Bound);
    ASSERT_TRUE(port) << kvsim.ErrorOutput();

    TestDriverFolder folder("libklx3310.so");
    const std::string ip = "127.0.0.1";
    std::int32_t handle = 0;
    ASSERT_EQ(LinkOpen(ikLanConverter, handle, LanInitBlock(ip, std::stoi(*port), 500, 4)), 0);
    // Every input is negated when the module leaves the factory.
    std::set<std::uint32_t> seen;
    const auto deadline = std::chrono::steady_clock::now() + Bound;
    // Polls until both states of the toggling bit have been seen or the time is up. The set drops
    // repeated words, so two entries mean that the input really changed.
    while (seen.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        const TModuleReply reply = RequestModule({ikLanConverter, handle, 2}, 0, 64);
        ASSERT_EQ(reply.ErrorCode, 0);
        seen.insert(reply.Word());
    }
    // Only bit 0 toggles. Negated, an input word of 0 reads as 0xFFFFFFFF and a word of 1 as
    // 0xFFFFFFFE.
    EXPECT_EQ(seen, (std::set<std::uint32_t>{0xFFFFFFFE, 0xFFFFFFFF}));
    // The bytes form 0x00800201, lowest first. The negation of the outputs turns this into
    // 0xFF7FFDFE, the word looked for below.
    EXPECT_EQ(RequestModule({ikLanConverter, handle, 2}, 1, 64, {0x01, 0x02, 0x80, 0x00}).ErrorCode, 0);
    LinkClose(ikLanConverter, handle);

    kvsim.Signal(SIGTERM);
    EXPECT_EQ(kvsim.Wait(Bound), 0);
    // Read after the program has ended, so that the report cannot still be on its way. The number
    // in the text is the module's address.
    EXPECT_NE(kvsim.ErrorOutput().find("kvsim: module 2 outputs 0xFF7FFDFE\n"), std::string::npos)
        << kvsim.ErrorOutput();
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
    const TDriverInitBlock block = ComPortInitBlock(1);
    // Both runs use the same command line, so whatever differs in the second run comes from the
    // memory file.
    const std::vector<std::string> command{KVSIM_PATH,    "--module", "KV-430:1",     "--link",
                                           link.string(), "--memory", memory.string()};
    {
        ChildProcess kvsim(command);
        ASSERT_TRUE(kvsim.Started());
        const auto path = kvsim.ReadLine(Bound);
        ASSERT_TRUE(path) << kvsim.ErrorOutput();
        // The ready line names the terminal itself, and the link must point to exactly that.
        EXPECT_EQ(std::filesystem::read_symlink(link), *path);

        std::int32_t handle = 0;
        ASSERT_EQ(LinkOpen(ikComPort, handle, block), 0);
        ASSERT_EQ(LinkSetConfig(ikComPort, handle, 9600, 500, 2, 0), 0);
        EXPECT_EQ(Identify(ikComPort, handle, 1), "KV-430  1.05");
        // Cell 63 of block 0 holds the address. The module goes on at address 1 in this run and
        // moves to 5 with the restart.
        EXPECT_EQ(WriteMemoryByte({ikComPort, handle, 1}, 0, 63, 5), 0);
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
    // The command line still says address 1, but the address kept in the memory file wins.
    EXPECT_EQ(Identify(ikComPort, handle, 5), "KV-430  1.05");
    // The old address is meant to go unanswered: a short timeout is enough.
    ASSERT_EQ(LinkSetConfig(ikComPort, handle, 9600, 100, 1, 0), 0);
    // Code 4 is the driver's code for no answer, so nothing is left at the old address.
    EXPECT_EQ(Identify(ikComPort, handle, 1), "code 4");
    LinkClose(ikComPort, handle);
    restarted.Signal(SIGTERM);
    EXPECT_EQ(restarted.Wait(Bound), 0);
}

} // namespace
} // namespace kvsim::test
