#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kvsim::test {

// A program run by a test, its standard output and error read through pipes. Every wait is
// bounded; a child still running at the end is killed.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string> &arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // The next line of standard output, without its end; empty when none came in time.
    std::optional<std::string> ReadLine(std::chrono::milliseconds bound);
    void Signal(int signal) const;
    // The exit code, or empty when the child did not exit normally in time.
    std::optional<int> Wait(std::chrono::milliseconds bound);
    // Everything left on standard output and error once the child has exited.
    std::string RemainingOutput();
    std::string ErrorOutput();

private:
    static std::string Drain(int fd);

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string pending_;
    bool reaped_ = false;
};

} // namespace kvsim::test
