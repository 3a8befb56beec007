#pragma once

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// Another program that keeps a device open (and, if asked, locked the way the drivers lock a
// port) until the object goes.
class HoldingProcess {
public:
    enum class Lock { None, Exclusive };

    explicit HoldingProcess(const std::filesystem::path &device, Lock lock = Lock::None)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            const bool held = fd >= 0 && (lock == Lock::None || ::flock(fd, LOCK_EX | LOCK_NB) == 0);
            (void)!::write(ready[1], held ? "y" : "n", 1);
            ::pause();
            ::_exit(0);
        }
        char answer = 0;
        (void)!::read(ready[0], &answer, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        if (answer != 'y') {
            Stop();
            throw std::runtime_error("could not hold " + device.string());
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
