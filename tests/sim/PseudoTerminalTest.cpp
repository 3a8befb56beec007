/*
 * Checks a pseudo-terminal from its far end: the fixture opens the slave path as a driver would,
 * and the tests compare what the object reports or does with what that descriptor and the file
 * system show. One test changes the line settings on the slave and reads them back through the
 * object. The other creates links and then closes the terminal, with the slave descriptor still
 * open because the hang-up is observed on it.
 */
#include "sim/PseudoTerminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace kvsim {
namespace {

class PseudoTerminalTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        terminal_ = PseudoTerminal::Open(error);
        ASSERT_TRUE(terminal_) << error;
        slave_ = ::open(terminal_->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(slave_, 0);
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder_ = std::filesystem::temp_directory_path() / ("kvsim-pty-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when the slave may never have been
        // opened.
        if (slave_ >= 0)
            ::close(slave_);
        std::filesystem::remove_all(folder_);
    }

    void SetLine(speed_t speed, tcflag_t format)
    {
        termios settings{};
        ::tcgetattr(slave_, &settings);
        ::cfmakeraw(&settings);
        // Clearing the old bits first keeps the two stop bits of one case from leaking into the
        // next.
        settings.c_cflag = (settings.c_cflag & ~(CSIZE | PARENB | CSTOPB)) | format;
        ::cfsetspeed(&settings, speed);
        ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &settings), 0);
    }

    std::unique_ptr<PseudoTerminal> terminal_;
    int slave_ = -1;
    std::filesystem::path folder_;
};

TEST_F(PseudoTerminalTest, ReadsTheLineTheSlaveSideSet)
{
    const struct {
        speed_t Speed;
        tcflag_t Format;
        unsigned Baud;
        unsigned Bits;
    } cases[] = {
        // A pseudo-terminal keeps the speed and the stop bits; the kernel forces it to eight data
        // bits without parity.
        {B1200, CS8 | CSTOPB, 1200, 11},
        {B115200, CS8, 115200, 10},
    };
    // A character is a start bit, eight data bits and the stop bits: 1 + 8 + 2 = 11, or 10 with
    // one stop bit.
    for (const auto &line : cases) {
        SetLine(line.Speed, line.Format);
        const auto read = terminal_->Line();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Baud, line.Baud);
        EXPECT_EQ(read->BitsPerCharacter, line.Bits) << line.Baud;
    }
}

TEST_F(PseudoTerminalTest, LinksTheSlaveAndPullsThePlugOnClose)
{
    const auto link = folder_ / "ttyKV";
    const auto stale = folder_ / "elsewhere";
    std::filesystem::create_symlink(stale, link);
    std::string error;
    ASSERT_TRUE(terminal_->CreateLink(link, error)) << error;
    EXPECT_EQ(std::filesystem::read_symlink(link), terminal_->SlavePath()) << "an old link is replaced";

    const auto file = folder_ / "regular";
    std::ofstream(file) << "keep me";
    EXPECT_FALSE(terminal_->CreateLink(file, error));
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << "never replaces anything but a link";

    terminal_->Close();
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    pollfd hangUp{slave_, POLLIN, 0};
    // poll reports POLLHUP even though only POLLIN was asked for.
    ASSERT_EQ(::poll(&hangUp, 1, 5000), 1);
    EXPECT_NE(hangUp.revents & POLLHUP, 0);
}

} // namespace
} // namespace kvsim
