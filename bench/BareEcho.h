#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <netinet/in.h>
#include <sys/types.h>
#include <vector>

// The floor of a medium: the same bytes as an exchange of ours go out and come back, echoed by a
// trivial process of its own with no protocol work on either side. Each side makes the fewest
// system calls its medium allows: one to send, one to receive.

// A terminal device opened in raw mode at 115200 Bd; -1 when it cannot be.
int OpenRawLine(const char *path);
// Reads until `bytes` is full; false when the line ends or fails first.
bool ReadFully(int fd, std::uint8_t *bytes, std::size_t count);

// A child process killed and reaped with the object.
class EchoProcess {
public:
    EchoProcess() = default;
    ~EchoProcess();
    EchoProcess(const EchoProcess &) = delete;
    EchoProcess &operator=(const EchoProcess &) = delete;

protected:
    // Runs the loop in a forked child, which never returns from it.
    void Start(const std::function<void()> &loop);

private:
    pid_t pid_ = -1;
};

// Datagrams to 127.0.0.1 and back.
class BareUdpRoundTrip : public EchoProcess {
public:
    explicit BareUdpRoundTrip(std::size_t datagramBytes);
    ~BareUdpRoundTrip();
    bool Valid() const { return client_ >= 0; }
    bool Exchange();

private:
    int server_ = -1;
    int client_ = -1;
    sockaddr_in serverAddress_{};
    std::vector<std::uint8_t> datagram_;
};

// A frame written to a pseudo-terminal in raw mode and echoed at the master side. With a silence,
// the writer keeps the line quiet that long after the last byte it received, as Modbus RTU
// requires before each request. With a reply time, the echo collects the whole frame and sends
// it back that long after its first bytes came, waiting as kvsim waits out the wire time.
class BarePtyEcho : public EchoProcess {
public:
    BarePtyEcho(std::size_t frameBytes, std::chrono::microseconds silence = {},
                std::chrono::microseconds replyTime = {});
    ~BarePtyEcho();
    bool Valid() const { return line_ >= 0; }
    bool Exchange();

private:
    int master_ = -1;
    int line_ = -1;
    std::vector<std::uint8_t> frame_;
    std::chrono::microseconds silence_;
    std::chrono::steady_clock::time_point lastReceived_{};
};
