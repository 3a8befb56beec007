/*
 * Offers bare round trips over loopback UDP and over a pseudo-terminal, without any driver code
 * between. Start forks a child that echoes what it receives, while Exchange in the parent sends
 * one datagram or frame and waits for it to come back. A constructor that fails part of the way
 * returns early and leaves the client or line descriptor unset. The child ends on a failed read or
 * write of the terminal, or when the destructor kills it.
 */
#include "bench/BareEcho.h"

#include "sim/WakePipe.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

void EchoDatagrams(int fd)
{
    // A datagram above 512 bytes would come back cut, and Exchange would then fail on its length.
    std::uint8_t buffer[512];
    for (;;) {
        sockaddr_storage peer{};
        // recvfrom overwrites the length, so it is set again for each datagram.
        socklen_t peerLength = sizeof peer;
        const ssize_t n =
            ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&peer), &peerLength);
        if (n >= 0)
            ::sendto(fd, buffer, std::size_t(n), 0, reinterpret_cast<sockaddr *>(&peer), peerLength);
    }
}

// The frame back once it is complete, replyTime after its first bytes came.
void EchoFramesAfter(int fd, std::size_t frameBytes, std::chrono::microseconds replyTime)
{
    kvsim::WakePipe::MakeSleepsExact();
    const kvsim::WakePipe sleeper;
    std::vector<std::uint8_t> frame(frameBytes);
    for (;;) {
        std::chrono::steady_clock::time_point firstBytes;
        // A terminal may deliver a frame in pieces. The clock starts with the first one, so the
        // time spent gathering the rest counts towards replyTime.
        for (std::size_t got = 0; got < frameBytes;) {
            const ssize_t n = ::read(fd, frame.data() + got, frameBytes - got);
            if (n <= 0)
                std::_Exit(0);
            if (got == 0)
                firstBytes = std::chrono::steady_clock::now();
            got += std::size_t(n);
        }
        sleeper.SleepUntil(firstBytes + replyTime);
        if (::write(fd, frame.data(), frameBytes) != ssize_t(frameBytes))
            std::_Exit(0);
    }
}

// Sends back each piece as it comes, without waiting for a whole frame.
void EchoBytes(int fd)
{
    std::uint8_t buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            std::_Exit(0);
        if (::write(fd, buffer, std::size_t(n)) != n)
            std::_Exit(0);
    }
}

} // namespace

// Returns a descriptor the caller must close, or -1. Raw mode matters here: otherwise the terminal
// would echo, translate some bytes and hold input back until a line end.
int OpenRawLine(const char *path)
{
    const int line = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    // tcgetattr also fails when the path is not a terminal.
    if (line < 0 || ::tcgetattr(line, &raw) != 0) {
        if (line >= 0)
            ::close(line);
        return -1;
    }
    ::cfmakeraw(&raw);
    ::cfsetspeed(&raw, B115200);
    ::tcsetattr(line, TCSANOW, &raw);
    return line;
}

// Repeats the read until count bytes are in. There is no time limit, and on false the buffer may
// be partly filled.
bool ReadFully(int fd, std::uint8_t *bytes, std::size_t count)
{
    for (std::size_t got = 0; got < count;) {
        const ssize_t n = ::read(fd, bytes + got, count - got);
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    return true;
}

EchoProcess::~EchoProcess()
{
    // A failed fork leaves -1 here, and kill with -1 would signal every process the user may
    // reach. The wait after the kill keeps the child from staying behind as a zombie.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void EchoProcess::Start(const std::function<void()> &loop)
{
    pid_ = ::fork();
    if (pid_ == 0) {
        loop();
        // Keeps the child from returning into the parent's code, and skips the exit handlers and
        // buffers it inherited.
        std::_Exit(0);
    }
}

BareUdpRoundTrip::BareUdpRoundTrip(std::size_t datagramBytes) : datagram_(datagramBytes)
{
    server_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at 0, so the system picks a free one and getsockname reads it back into
    // address for the client to use.
    if (server_ < 0 || ::bind(server_, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::getsockname(server_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    // The socket is bound before the fork, so a datagram sent before the child runs waits in its
    // queue.
    Start([this] { EchoDatagrams(server_); });
    const int client = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // One second at most for an answer: a lost datagram makes Exchange return false instead of
    // blocking for good.
    const timeval timeout{1, 0};
    if (client < 0 || ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) {
        if (client >= 0)
            ::close(client);
        return;
    }
    // Stored last, so client_ holds a descriptor only when the whole set-up has worked.
    serverAddress_ = address;
    client_ = client;
}

// Closes the parent's descriptors only; the child has its own copies and is killed afterwards by
// the base class destructor.
BareUdpRoundTrip::~BareUdpRoundTrip()
{
    if (client_ >= 0)
        ::close(client_);
    if (server_ >= 0)
        ::close(server_);
}

bool BareUdpRoundTrip::Exchange()
{
    // As the driver does: to the address, and from whichever sender.
    sockaddr_storage source{};
    socklen_t sourceLength = sizeof source;
    // Both counts must equal the full datagram. The reply lands in the buffer that was sent, which
    // the echo leaves with the same bytes.
    return ::sendto(client_, datagram_.data(), datagram_.size(), 0,
                    reinterpret_cast<sockaddr *>(&serverAddress_),
                    sizeof serverAddress_) == ssize_t(datagram_.size()) &&
           ::recvfrom(client_, datagram_.data(), datagram_.size(), 0, reinterpret_cast<sockaddr *>(&source),
                      &sourceLength) == ssize_t(datagram_.size());
}

BarePtyEcho::BarePtyEcho(std::size_t frameBytes, std::chrono::microseconds silence,
                         std::chrono::microseconds replyTime)
    : frame_(frameBytes), silence_(silence)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The other side can be opened only after grantpt and unlockpt.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return;
    const int line = OpenRawLine(::ptsname(master_));
    if (line < 0)
        return;
    const int master = master_;
    // A positive replyTime selects the echo that holds whole frames back; otherwise bytes return
    // at once.
    if (replyTime.count() > 0)
        Start([=] { EchoFramesAfter(master, frameBytes, replyTime); });
    else
        Start([=] { EchoBytes(master); });
    // Only the echo holds the master from now on: should it die, the line hangs up.
    ::close(master_);
    master_ = -1;
    line_ = line;
}

// At most one of the two is open: the master is closed before line_ is set.
BarePtyEcho::~BarePtyEcho()
{
    if (line_ >= 0)
        ::close(line_);
    else if (master_ >= 0)
        ::close(master_);
}

bool BarePtyEcho::Exchange()
{
    // Keeps the line quiet for silence_ after the last reply; if that moment has passed, the sleep
    // returns at once.
    if (silence_.count() > 0)
        std::this_thread::sleep_until(lastReceived_ + silence_);
    if (::write(line_, frame_.data(), frame_.size()) != ssize_t(frame_.size()))
        return false;
    if (!ReadFully(line_, frame_.data(), frame_.size()))
        return false;
    // Taken after the last byte, so the next silence is counted from the end of the reply.
    lastReceived_ = std::chrono::steady_clock::now();
    return true;
}
