#pragma once

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// Another program that keeps a device open (and, if asked, locked the way the drivers lock a
// port, or by the lock file `lockFile` as minicom does) until the object goes, killed. A lock file
// stays behind, stale, as after a crash.
class HoldingProcess {
public:
    enum class Lock { None, Exclusive, LockFile };

    explicit HoldingProcess(const std::filesystem::path &device, Lock lock = Lock::None,
                            const std::filesystem::path &lockFile = {})
        : HoldingProcess([&] {
              const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
              bool held = fd >= 0 && (lock != Lock::Exclusive || ::flock(fd, LOCK_EX | LOCK_NB) == 0);
              if (held && lock == Lock::LockFile) {
                  const int file = ::open(lockFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                  held = file >= 0 && ::dprintf(file, "%10d\n", static_cast<int>(::getpid())) == 11;
              }
              return held;
          })
    {
    }

    // A process that does `hold` (true when it holds what it should) and then waits to be killed.
    explicit HoldingProcess(const std::function<bool()> &hold)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            (void)!::write(ready[1], hold() ? "y" : "n", 1);
            ::pause();
            ::_exit(0);
        }
        char answer = 0;
        (void)!::read(ready[0], &answer, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        if (answer != 'y') {
            Stop();
            throw std::runtime_error("the holding process could not hold");
        }
    }
    ~HoldingProcess() { Stop(); }
    HoldingProcess(const HoldingProcess &) = delete;
    HoldingProcess &operator=(const HoldingProcess &) = delete;

    pid_t Pid() const { return pid_; }

private:
    void Stop()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    pid_t pid_ = -1;
};
