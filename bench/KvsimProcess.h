#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// kvsim in a process of its own, as a run script starts it, found through its ready line (the
// pseudo-terminal's path or the UDP port); terminated with the object.
class KvsimProcess {
public:
    explicit KvsimProcess(std::vector<std::string> arguments);
    ~KvsimProcess();
    KvsimProcess(const KvsimProcess &) = delete;
    KvsimProcess &operator=(const KvsimProcess &) = delete;

    // Empty when kvsim did not start within ten seconds.
    std::optional<std::string> ReadyLine() const;

private:
    pid_t pid_ = -1;
    int readyFd_ = -1;
};
