#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

// The buses of the gateway, each on a thread of its own: started when due, started again a
// pause after its run ended without being asked to (a broker session that cannot be made, an
// error), stopped on demand. Driven from one thread, the gateway's main loop; the runs
// themselves only see their stop flag.
class TBusThreads {
public:
    using Steady = std::chrono::steady_clock;
    // One run of a bus until stop is set; its exit code.
    using TRun = std::function<int(const std::atomic<bool> &stop)>;
    // Makes the run of a bus as the configuration in force has it, at each start.
    using TMakeRun = std::function<TRun(const std::string &bus)>;
    // A bus's thread started (true) or ended (false).
    using TChanged = std::function<void(const std::string &bus, bool running)>;

    TBusThreads(TMakeRun make, Steady::duration restartPause, std::function<void(const std::string &)> log,
                TChanged changed);
    ~TBusThreads();
    TBusThreads(const TBusThreads &) = delete;
    TBusThreads &operator=(const TBusThreads &) = delete;

    // The bus is to run from the time on: started then unless it runs.
    void StartAt(const std::string &bus, Steady::time_point at);
    // Not to run any more; a running one is stopped with Stop.
    void Forget(const std::string &bus);
    // Starts the buses that are due; a run that ended is logged and started again after the pause.
    void Service(Steady::time_point now);
    // Asks the buses that which names to stop, all at once, without waiting for them.
    void AskToStop(const std::function<bool(const std::string &)> &which);
    // Asks them and waits until their threads are gone; a bus still due starts at the next Service.
    void Stop(const std::function<bool(const std::string &)> &which);
    bool Running(const std::string &bus) const { return Threads.count(bus) != 0; }

private:
    struct TThread {
        std::atomic<bool> Stop{false};
        std::atomic<bool> Ended{false};
        std::string Outcome; // written before Ended
        std::thread Thread;
    };

    TMakeRun Make;
    Steady::duration RestartPause;
    std::function<void(const std::string &)> Log;
    TChanged Changed;
    std::map<std::string, Steady::time_point> Due;
    std::map<std::string, std::unique_ptr<TThread>> Threads;
};
