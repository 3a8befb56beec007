// kvsim's control socket: what its request lines change on the bus, and who may send them.

#include "AskSimulatedModule.h"

#include "sim/ControlCommand.h"
#include "sim/ControlSocket.h"
#include "tests/platform/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kvsim::test {
namespace {

// Puts two modules on one bus: index 0 is the KV430 at address 1, index 1 the KV232 at address 5.
// Request lines name modules by address, while WithModule takes the index. A line without "module"
// goes to the first one.
class ControlLines : public testing::Test {
protected:
    ControlLines()
    {
        Bus.Add(std::make_unique<SimulatedModule>(ModuleModel::KV430, 1));
        Bus.Add(std::make_unique<SimulatedModule>(ModuleModel::KV232, 5));
    }

    // The value the module measures at input N, uncalibrated, in its unit.
    double Measured(std::size_t module, std::uint8_t input)
    {
        return Bus.WithModule(module, [&](SimulatedModule &m) { return NumberOf(Ask(m, 0, input).Reply); });
    }

    SimulatedBus Bus;
};

TEST_F(ControlLines, EachRequestChangesOnlyWhatItNames)
{
    // The lines run in order on the same bus, so state carries over: "ain 0" without a value
    // reports the 9.5 V set by the line before it. Status 0x40 is answered with 0x70 because the
    // bits are added to the 0x30 already there.
    const struct {
        const char *Line;
        const char *Reply;
    } cases[] = {
        {"ain 0 0", "ok AIN0 0 V"},
        {"ain 0 9,5", "ok AIN0 9.5 V"},
        {"  ain   0   9.5  ", "ok AIN0 9.5 V"},
        {"ain 0", "ok AIN0 9.5 V"},
        {"module 5 ain 3 12", "ok AIN3 12 mA"},
        {"module 1 ain 7 -0.25", "ok AIN7 -0.25 V"},
        {"din 0x80000001", "ok din 0x80000001"},
        {"module 5 status 0x40", "ok status 0x00000070"},
        {"ain 8 1", "error: no input 8 (0..7)"},
        {"module 5 ain 4 1", "error: no input 4 (0..3)"},
        {"ain 0 1001", "error: bad value 1001 (a number within +-1000)"},
        {"ain 0 nan", "error: bad value nan (a number within +-1000)"},
        {"ain 0 9.5V", "error: bad value 9.5V (a number within +-1000)"},
        {"module 9 ain 0 1", "error: no module at bus address 9"},
        {"module x ain 0 1", "error: bad bus address after module"},
        {"module 1", "error: empty request"},
        {"", "error: empty request"},
        {"ain 0 1 2", "error: unknown request (ain N [VALUE], din BITS, status BITS)"},
        {"rm -rf /", "error: unknown request (ain N [VALUE], din BITS, status BITS)"},
        {"din 0x100000000", "error: bad bit word 0x100000000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ApplyControlLine(Bus, c.Line), c.Reply) << c.Line;

    // The refused lines for AIN0, such as 1001 and "9.5V", came after 9.5 V was set and must have
    // left it alone.
    EXPECT_NEAR(Measured(0, 0), 9.5, 0.05) << "the first module, with its factory error";
    EXPECT_NEAR(Measured(1, 3), 0.012, 0.0002) << "12 mA, reported in amperes";
    Bus.WithModule(0, [](SimulatedModule &m) {
        EXPECT_EQ(m.DigitalInputLevels(), 0x80000001u);
        EXPECT_EQ(m.StatusRegister(), 0x30u) << "the other module's status was raised";
        EXPECT_EQ(m.Channel(1).Source, 2.0) << "the factory source of AIN1 is left";
    });
}

TEST_F(ControlLines, AValueReplacesAScriptedSignal)
{
    Bus.WithModule(0, [](SimulatedModule &m) { m.SetSignal(0, AnalogSignal::Cycle({1.0, 2.0, 3.0})); });
    ASSERT_EQ(ApplyControlLine(Bus, "ain 0 0"), "ok AIN0 0 V");
    // Three readings are one full turn of the cycle 1, 2, 3 V, so a script still running would
    // show up.
    for (int reading = 0; reading < 3; ++reading)
        EXPECT_NEAR(Measured(0, 0), 0.0, 0.01) << "shorted, every measurement";
}

// A client of the control socket, as kvsim-ctl connects.
class ControlClient {
public:
    explicit ControlClient(const std::filesystem::path &path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed and at most all but its last byte is copied, so the path stays
        // terminated by a null.
        path.native().copy(address.sun_path, sizeof address.sun_path - 1);
        // A failed connection is only remembered, and the test decides through Connected what it
        // means.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~ControlClient() { ::close(fd_); }

    bool Connected() const { return connected_; }
    void Send(const std::string &text)
    {
        // Without MSG_NOSIGNAL, writing to a connection the server has closed would kill the test
        // program with SIGPIPE. With it send fails and the assertion reports that.
        ASSERT_EQ(::send(fd_, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
    }
    // Everything that came within the bound: the reply lines, until the server closes or falls silent.
    std::string Received(int boundMs = 2000)
    {
        std::string text;
        char buffer[256];
        pollfd fd{fd_, POLLIN, 0};
        // The first reply may take the full bound. After that, 200 ms of silence ends the reading,
        // so an open connection does not cost two seconds each time.
        while (::poll(&fd, 1, boundMs) == 1) {
            const ssize_t count = ::recv(fd_, buffer, sizeof buffer, 0);
            // Zero means that the server closed the connection, a negative count that the read
            // failed; both end the text.
            if (count <= 0)
                break;
            text.append(buffer, std::size_t(count));
            boundMs = 200;
        }
        return text;
    }

private:
    int fd_;
    bool connected_ = false;
};

class ControlSocketTest : public ControlLines {
protected:
    // Lies in the fixture's own temporary folder, so the tests do not meet each other's socket or
    // that of a running kvsim.
    std::filesystem::path Path() const { return Folder.Path() / "kvsim-control"; }
    TemporaryFolder Folder;
};

TEST_F(ControlSocketTest, ServesItsUserOnlyAndGoesAwayWithKvsim)
{
    std::string error;
    auto server = ControlServer::Open(Bus, Path(), error);
    ASSERT_TRUE(server) << error;
    struct stat status {};
    // lstat looks at the entry itself and would not follow a symbolic link to a socket elsewhere.
    ASSERT_EQ(::lstat(Path().c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // The mask drops the file type bits. 0600 lets the owner read and write and gives group and
    // others nothing.
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    {
        ControlClient client(Path());
        ASSERT_TRUE(client.Connected());
        // Two requests arrive in one send, the second ended by CR LF. Each has to get its own
        // reply line, in order.
        client.Send("ain 0 0\nain 0 9.5\r\n");
        EXPECT_EQ(client.Received(), "ok AIN0 0 V\nok AIN0 9.5 V\n");
    }

    ControlClient rambler(Path());
    // As many bytes as the limit and no line end: the server must answer without waiting for more.
    rambler.Send(std::string(MaxControlLine, 'a'));
    EXPECT_EQ(rambler.Received(), "error: request line too long\n") << "and the connection closed";

    std::string second;
    EXPECT_FALSE(ControlServer::Open(Bus, Path(), second)) << "a live socket is not taken over";
    EXPECT_NE(second.find("another kvsim"), std::string::npos) << second;

    // Destroying the server is what removes the socket file.
    server.reset();
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(ControlSocketTest, TakesOverAStaleSocketButNoOtherFile)
{
    // What a killed kvsim leaves: the socket file, with nobody listening.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    Path().native().copy(address.sun_path, sizeof address.sun_path - 1);
    // bind creates the socket file and closing the descriptor does not delete it, so the path
    // stays behind with no listener.
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(stale);

    std::string error;
    auto server = ControlServer::Open(Bus, Path(), error);
    ASSERT_TRUE(server) << error;
    ControlClient client(Path());
    client.Send("ain 1\n");
    EXPECT_EQ(client.Received(), "ok AIN1 2 V\n");
    // Frees the path, so that an ordinary file can be put in its place.
    server.reset();

    std::ofstream(Path()) << "a file of the user's";
    EXPECT_FALSE(ControlServer::Open(Bus, Path(), error));
    EXPECT_EQ(error, Path().string() + " exists and is not a control socket of this user's: left alone");
    // The refusal must leave the file in place, not just report an error.
    EXPECT_TRUE(std::filesystem::is_regular_file(Path()));
    // A name of 120 characters does not fit the path field of a Unix socket address, which holds
    // 108 bytes on Linux.
    EXPECT_FALSE(ControlServer::Open(Bus, Folder.Path() / std::string(120, 'x'), error));
    EXPECT_NE(error.find("too long"), std::string::npos) << error;
}

} // namespace
} // namespace kvsim::test
