/*
 * Runs a program with its standard output and error connected to pipes, and reads them with time
 * limits. ReadLine keeps what it read beyond the line in pending_, and RemainingOutput puts that
 * ahead of what is still in the pipe. Wait notes in reaped_ that the child was collected; Signal
 * and the destructor check it, since the system may give the pid to another process afterwards.
 */
#include "ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace kvsim::test {

ChildProcess::ChildProcess(const std::vector<std::string> &arguments)
{
    int outPipe[2];
    int errPipe[2];
    // With O_CLOEXEC the child does not inherit the original pipe ends. The copies that dup2 makes
    // as its standard output and error do not carry the flag and stay open.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    // argv[0] is used as a path as it stands; posix_spawn does not search PATH. On failure pid_
    // goes back to -1, which Started reports.
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The parent's write ends are closed by now, so end of file can arrive once the child's side
    // is closed.
    out_ = outPipe[0];
    err_ = errPipe[0];
}

ChildProcess::~ChildProcess()
{
    // The waitpid after the kill collects the child, so it does not remain as a zombie.
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        // Looks at the kept text first: if one read brought "a\nb\n", the second line is returned
        // without touching the pipe.
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        // Worked out anew in each round, so output arriving in small pieces cannot stretch the
        // bound.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{out_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        char buffer[256];
        const ssize_t got = ::read(out_, buffer, sizeof buffer);
        // End of file or an error. A line without its end stays in pending_ for RemainingOutput.
        if (got <= 0)
            return std::nullopt;
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

void ChildProcess::Signal(int signal) const
{
    if (pid_ > 0 && !reaped_)
        ::kill(pid_, signal);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Skipped when the child never started or was already collected, so a second Wait returns
    // empty and not the exit code again.
    while (pid_ > 0 && !reaped_) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // Set also when a signal ended the child, in which case there is no exit code to
            // return.
            reaped_ = true;
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

std::string ChildProcess::RemainingOutput()
{
    return pending_ + Drain(out_);
}

std::string ChildProcess::ErrorOutput()
{
    return Drain(err_);
}

std::string ChildProcess::Drain(int fd)
{
    std::string text;
    char buffer[1024];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        // Waits up to one second for each piece, not for the whole. Reading ends at end of file,
        // on an error or after a second of silence.
        if (::poll(&ready, 1, 1000) <= 0)
            return text;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace kvsim::test
