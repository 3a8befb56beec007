// The Modbus RTU frames of the driver and of the simulated module, checked against pymodbus.

#include "SimulatedLink.h"

#include "module/DriverInitBlock.h"
#include "module/ModuleExchange.h"
#include "sim/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace kvsim::test {
namespace {

constexpr const char *Python = "/usr/bin/python3";
// Matches the sys.exit(3) in the script below, so a missing package can be told apart from an
// uncaught Python exception, which exits with 1.
constexpr int PymodbusMissing = 3;

// Prints the RTU frame of function 69 carrying the payload, built by pymodbus's own framer.
constexpr const char *FramerScript = R"(
import sys
try:
    from pymodbus.framer.rtu_framer import ModbusRtuFramer
    from pymodbus.pdu import ModbusRequest
except ImportError:
    sys.exit(3)

class Function69(ModbusRequest):
    function_code = 69
    def __init__(self, payload, **kwargs):
        super().__init__(**kwargs)
        self.payload = bytes(payload)
    def encode(self):
        return len(self.payload).to_bytes(2, 'big') + self.payload
    def decode(self, data):
        pass

slave = int(sys.argv[1])
payload = [int(x) for x in sys.argv[2:]]
try:
    message = Function69(payload, unit=slave)
except TypeError:
    message = Function69(payload, slave=slave)
sys.stdout.write(ModbusRtuFramer(None).buildPacket(message).hex())
)";

struct PythonResult {
    int ExitCode = -1;
    std::vector<std::uint8_t> Frame;
};

// Runs the script in a child interpreter and turns the hex it prints into bytes. ExitCode stays -1
// when popen fails or the shell does not exit normally, so callers check it before they use Frame.
// With the eight payload bytes a frame is 14 bytes long: 1 slave, 1 function, 2 length, 8 payload,
// 2 CRC.
PythonResult PymodbusFrame(std::uint8_t slave, const std::array<std::uint8_t, 8> &payload)
{
    std::ostringstream command;
    // The script holds quotes and line breaks, so it travels in an environment variable that the
    // shell expands into a single argument. The variable has to be set before popen, since the
    // child inherits the environment. The int casts print numbers; a std::uint8_t would be
    // streamed as a character.
    command << Python << " -c \"$KVSIM_FRAMER\" " << int(slave);
    for (std::uint8_t byte : payload)
        command << ' ' << int(byte);
    ::setenv("KVSIM_FRAMER", FramerScript, 1);
    PythonResult result;
    FILE *pipe = ::popen(command.str().c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::string hex;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr)
        hex += chunk;
    const int status = ::pclose(pipe);
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Two digits make one byte: "0745" gives 0x07 and 0x45. Testing i + 1 ends the loop at once on
    // empty output and ignores an odd last digit.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        result.Frame.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return result;
}

// Reads until count bytes have come or the bound has passed.
std::vector<std::uint8_t> ReadBytes(int fd, std::size_t count)
{
    std::vector<std::uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
        // Polling in slices of 100 ms lets the loop notice the five-second deadline on a silent
        // line. The result may then be shorter than count.
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        std::uint8_t buffer[64];
        // Capping the read at the bytes still wanted leaves whatever follows them in the terminal.
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (got > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

class ModbusAgainstPymodbus : public testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running, so the tests can rely on
    // a working pymodbus.
    void SetUp() override
    {
        if (::access(Python, X_OK) != 0)
            GTEST_SKIP() << Python << " is missing";
        probe_ = PymodbusFrame(1, {1, 102, 0, 0, 5, 5, 0, 0});
        if (probe_.ExitCode == PymodbusMissing)
            GTEST_SKIP() << "pymodbus is missing";
        ASSERT_EQ(probe_.ExitCode, 0);
    }

    // Besides proving that pymodbus works, this frame is the request that the module test writes
    // to the line: command 102 for cell 5 of block 0, sent to module 1.
    PythonResult probe_;
};

TEST_F(ModbusAgainstPymodbus, TheDriverSendsTheFramePymodbusBuilds)
{
    // A bare pseudo-terminal that nothing answers on: the test reads what the driver writes.
    std::string error;
    auto tap = PseudoTerminal::Open(error);
    ASSERT_TRUE(tap) << error;
    TestDriverFolder folder("libkmcom310.so");
    folder.MapComPort(1, tap->SlavePath());
    std::int32_t handle = 0;
    ASSERT_EQ(LinkOpen(ikModbusCom, handle, ComPortInitBlock(1)), 0);
    // Nothing answers, so the request waits out the whole timeout.
    ASSERT_EQ(LinkSetConfig(ikModbusCom, handle, 9600, 100, 1, 0), 0);

    std::uint8_t code = 0;
    // The request blocks until its timeout, so it runs on a thread of its own while this one reads
    // the master side.
    std::thread request([&] { code = RequestModule({ikModbusCom, handle, 7}, 0, 19).ErrorCode; });
    // Before its first request the driver writes four bytes that tell whether the line echoes.
    constexpr std::size_t EchoProbe = 4;
    const std::vector<std::uint8_t> sent = ReadBytes(tap->MasterFd(), EchoProbe + 14);
    // The thread uses handle and writes code by reference, so it must end before the link is
    // closed and code is read.
    request.join();
    LinkClose(ikModbusCom, handle);

    // The payload is module address, command, parameter, a zero and four data bytes. Address 7
    // thus occurs twice in the frame, first as the Modbus slave.
    const PythonResult expected = PymodbusFrame(7, {7, 0, 19, 0, 0, 0, 0, 0});
    ASSERT_EQ(expected.ExitCode, 0);
    // The min keeps the iterator within the vector when fewer than four bytes came; the comparison
    // then fails on an empty frame.
    EXPECT_EQ(std::vector(sent.begin() + std::min(EchoProbe, sent.size()), sent.end()), expected.Frame);
    EXPECT_EQ(code, 4) << "nobody answered";
}

TEST_F(ModbusAgainstPymodbus, TheModuleAnswersWithTheFramePymodbusBuilds)
{
    SimulatedBus bus;
    bus.Add(std::make_unique<SimulatedModule>(ModuleModel::KV430, 1));
    // Puts 3 into cell 5 directly, without the line, so that the reply to the read has a nonzero
    // value to show.
    bus.WithModule(0, [](SimulatedModule &module) { module.Handle({1, 103, 0, 0, {5, 5, 3, 3}}); });
    std::string error;
    auto terminal = PseudoTerminal::Open(error);
    ASSERT_TRUE(terminal) << error;
    // The path is copied first because the terminal is moved into the server on the next line.
    const std::string slave = terminal->SlavePath();
    SerialServer server(bus, std::move(terminal), MakeModbusFraming(), {});

    const int line = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(line, 0);
    // Raw mode stops the line discipline from echoing, translating or holding back bytes of the
    // binary frames.
    termios raw{};
    ::tcgetattr(line, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(line, TCSANOW, &raw);
    ASSERT_EQ(::write(line, probe_.Frame.data(), probe_.Frame.size()), ssize_t(probe_.Frame.size()));
    const std::vector<std::uint8_t> answered = ReadBytes(line, 14);
    ::close(line);

    const PythonResult expected = PymodbusFrame(1, {1, 102, 0, 0, 5, 5, 3, 0});
    ASSERT_EQ(expected.ExitCode, 0);
    EXPECT_EQ(answered, expected.Frame);
}

} // namespace
} // namespace kvsim::test
