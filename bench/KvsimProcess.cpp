/*
 * Spawns kvsim with its standard output on a pipe, reads the first line printed there and opens a
 * link from it. The constructor reports no failure itself: pid_ is then -1 and ReadyLine returns
 * nothing. OpenLinkToKvsim reads the line as a UDP port or a terminal path and records kind,
 * handle and success in the caller's data; closing the link is left to the caller.
 */
#include "bench/KvsimProcess.h"

#include "link/LinkBinding.h"
#include "module/DriverInitBlock.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

KvsimProcess::KvsimProcess(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), KVSIM_PATH);
    std::vector<char *> argv;
    // These pointers reach into `arguments`, which must stay unchanged until posix_spawn returns.
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (posix_spawn(&pid_, KVSIM_PATH, &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    // The parent also gives up its write end, so that kvsim's exit ends the pipe and a waiting
    // ReadyLine returns at once.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    readyFd_ = out[0];
}

KvsimProcess::~KvsimProcess()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (readyFd_ >= 0)
        ::close(readyFd_);
}

std::optional<std::string> KvsimProcess::ReadyLine() const
{
    std::string line;
    char c = 0;
    while (pid_ > 0) {
        // The ten seconds apply to each byte anew. Reading single bytes leaves anything after the
        // newline in the pipe.
        pollfd ready{readyFd_, POLLIN, 0};
        if (::poll(&ready, 1, 10000) <= 0 || ::read(readyFd_, &c, 1) != 1)
            return std::nullopt;
        if (c == '\n')
            return line;
        line += c;
    }
    return std::nullopt;
}

std::int32_t OpenLinkToKvsim(TData &data, bool udp, const std::string &readyLine,
                             const kvsim::test::TestDriverFolder &folder, std::int32_t baud,
                             std::int32_t timeoutMs)
{
    data.InterfaceKind = udp ? ikLanConverter : ikComPort;
    std::int32_t result = 0;
    if (udp) {
        result = LinkOpen(
            ikLanConverter, data.LinkHandle,
            LanInitBlock("127.0.0.1", std::stoi(readyLine), static_cast<std::uint32_t>(timeoutMs), 4));
    } else {
        // Port 1 must lead to the pseudo-terminal before LinkOpen asks for it.
        folder.MapComPort(1, readyLine);
        result = LinkOpen(ikComPort, data.LinkHandle, ComPortInitBlock(1));
        if (result == 0)
            result = LinkSetConfig(ikComPort, data.LinkHandle, baud, timeoutMs, 2, 0);
    }
    data.Connected = result == 0;
    return result;
}
