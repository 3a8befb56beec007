/*
 * Creates a pseudo-terminal, keeps both of its ends open and optionally publishes the slave's path
 * through a symbolic link. Open must succeed before the other methods can be used, since it is the
 * only way to obtain an object. Close undoes everything and also runs from the destructor.
 */
#include "sim/PseudoTerminal.h"

#include "sim/TerminalLineFormat.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace kvsim {

std::unique_ptr<PseudoTerminal> PseudoTerminal::Open(std::string &error)
{
    // The object owns each descriptor as soon as it is stored, so an early return closes whatever
    // was opened so far.
    std::unique_ptr<PseudoTerminal> terminal(new PseudoTerminal);
    terminal->master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal->master_ < 0 || ::grantpt(terminal->master_) != 0 || ::unlockpt(terminal->master_) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return nullptr;
    }
    char name[128];
    if (::ptsname_r(terminal->master_, name, sizeof name) != 0) {
        error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
        return nullptr;
    }
    terminal->slavePath_ = name;
    // Holding the slave open keeps the master readable between the driver's sessions (with no
    // slave open, reading the master fails), and raw mode keeps the line discipline from echoing
    // or mangling bytes before the driver sets its own mode.
    terminal->slaveHeld_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (terminal->slaveHeld_ < 0 || ::tcgetattr(terminal->slaveHeld_, &raw) != 0) {
        error = std::string("cannot open ") + name + ": " + std::strerror(errno);
        return nullptr;
    }
    ::cfmakeraw(&raw);
    ::cfsetspeed(&raw, B9600);
    ::tcsetattr(terminal->slaveHeld_, TCSANOW, &raw);
    return terminal;
}

PseudoTerminal::~PseudoTerminal()
{
    Close();
}

bool PseudoTerminal::CreateLink(const std::filesystem::path &link, std::string &error)
{
    std::error_code failure;
    // symlink_status looks at the link itself, so a dangling link left by an earlier run is still
    // found and replaced.
    const auto status = std::filesystem::symlink_status(link, failure);
    if (std::filesystem::exists(status)) {
        if (!std::filesystem::is_symlink(status)) {
            error = link.string() + " exists and is not a symbolic link";
            return false;
        }
        std::filesystem::remove(link, failure);
    }
    std::filesystem::create_symlink(slavePath_, link, failure);
    if (failure) {
        error = "cannot create " + link.string() + ": " + failure.message();
        return false;
    }
    // Remembered only once the link has been created, so Close never removes a path this object
    // did not make.
    link_ = link;
    return true;
}

std::optional<LineFormat> PseudoTerminal::Line() const
{
    // The settings are read through the master descriptor, and there is no format to report after
    // Close.
    return master_ < 0 ? std::nullopt : ReadTerminalLineFormat(master_);
}

void PseudoTerminal::WakeReader() const
{
    if (slaveHeld_ < 0)
        return;
    const std::uint8_t byte = 0;
    // The result is deliberately dropped, as the method has no way to report a failed write.
    [[maybe_unused]] const ssize_t written = ::write(slaveHeld_, &byte, 1);
}

void PseudoTerminal::Close()
{
    if (link_) {
        std::error_code ignored;
        std::filesystem::remove(*link_, ignored);
        link_.reset();
    }
    // Exchanging the descriptor for -1 makes a second Close do nothing, which matters because the
    // destructor calls it again after an explicit one.
    if (slaveHeld_ >= 0)
        ::close(std::exchange(slaveHeld_, -1));
    if (master_ >= 0)
        ::close(std::exchange(master_, -1));
}

} // namespace kvsim
