#include "sim/SerialServer.h"

#include "drivers/protocol/ModbusRtuFrame.h"
#include "drivers/protocol/Vexlink2Frame.h"
#include "sim/FaultPlan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace kvsim {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t Address = 1;
const KvMessage Identify{Address, 200, 0, 0, {0, 0, 0, 0}};

// A driver's end of the line: raw, at the speed and stop bits given.
class LineEnd {
public:
    LineEnd(const std::string &path, speed_t speed, bool twoStopBits)
        : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        termios raw{};
        ::tcgetattr(fd_, &raw);
        ::cfmakeraw(&raw);
        ::cfsetspeed(&raw, speed);
        if (twoStopBits)
            raw.c_cflag |= CSTOPB;
        ::tcsetattr(fd_, TCSANOW, &raw);
    }
    ~LineEnd() { ::close(fd_); }
    LineEnd(const LineEnd &) = delete;
    LineEnd &operator=(const LineEnd &) = delete;

    bool Write(std::span<const std::uint8_t> bytes) const
    {
        return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // True once `count` bytes came, false when the line stayed silent for two seconds.
    bool Read(std::size_t count) const
    {
        std::uint8_t buffer[64];
        for (std::size_t got = 0; got < count;) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 2000) <= 0)
                return false;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int fd_;
};

std::unique_ptr<SerialServer> Serve(SimulatedBus &bus, bool modbus, bool wireTime)
{
    std::string error;
    auto terminal = PseudoTerminal::Open(error);
    if (!terminal)
        throw std::runtime_error(error);
    return std::make_unique<SerialServer>(bus, std::move(terminal),
                                          modbus ? MakeModbusFraming() : MakeVexlink2Framing(),
                                          SerialServer::Options{wireTime, modbus});
}

std::vector<std::uint8_t> RequestFrame(bool modbus)
{
    if (modbus)
        return ModbusRtu::EncodeMessage(Identify);
    const auto frame = Vexlink2::EncodeRequest(Identify, 0x42);
    return {frame.begin(), frame.end()};
}

// A real line cannot deliver the reply sooner than both frames take on it, and a Modbus slave
// answers only after 3.5 characters of silence have told it that the request ended.
TEST(SerialServerWireTime, AReplyComesNoSoonerThanTheLineCouldCarryIt)
{
    struct Case {
        const char *Name;
        bool Modbus;
        speed_t Speed;
        std::size_t ReplyBytes;
        std::chrono::microseconds AtLeast;
    };
    // At 1200 Bd the silence is long enough to stand out of any delay of a loaded machine.
    const Case cases[] = {
        // 24 characters of 10 bits.
        {"Vexlink-2", false, B1200, 12, std::chrono::microseconds(200000)},
        // 28 characters of 11 bits and a silence of 3.5 characters.
        {"Modbus RTU", true, B1200, 14, std::chrono::microseconds(256667 + 32083)},
    };
    for (const Case &c : cases) {
        SimulatedBus bus;
        bus.Add(std::make_unique<SimulatedModule>(ModuleModel::KV430, Address));
        const auto server = Serve(bus, c.Modbus, true);
        const LineEnd line(server->SlavePath(), c.Speed, c.Modbus);
        const auto started = Clock::now();
        ASSERT_TRUE(line.Write(RequestFrame(c.Modbus))) << c.Name;
        ASSERT_TRUE(line.Read(c.ReplyBytes)) << c.Name;
        EXPECT_GE(Clock::now() - started, c.AtLeast) << c.Name;
    }
}

TEST(SerialServerWireTime, TheRtuSilenceIsThreeAndAHalfCharactersUpTo19200Bd)
{
    struct Case {
        unsigned Baud;
        unsigned BitsPerCharacter;
        long Microseconds;
    };
    const Case cases[] = {
        {1200, 11, 32084}, {9600, 11, 4011},   {9600, 10, 3646}, {19200, 11, 2006},
        {38400, 11, 1750}, {115200, 11, 1750}, {0, 11, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RtuSilentInterval({c.Baud, c.BitsPerCharacter}).count(), c.Microseconds) << c.Baud;
}

TEST(SerialServer, StopsWhileWaitingForARequestOrSleepingOutADelay)
{
    for (const bool delayed : {false, true}) {
        SimulatedBus bus;
        bus.Add(std::make_unique<SimulatedModule>(ModuleModel::KV430, Address));
        std::string error;
        bus.Faults().Add(*ParseFaultRule("delay:ms=60000", error));
        auto server = Serve(bus, false, false);
        const LineEnd line(server->SlavePath(), B115200, false);
        if (delayed) {
            ASSERT_TRUE(line.Write(RequestFrame(false)));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const auto started = Clock::now();
        server->Stop();
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(5)) << (delayed ? "delayed" : "idle");
    }
}

} // namespace
} // namespace kvsim
