/*
 * Keeps a thread running for each wanted bus out of two maps: Due says which buses are to run and
 * from when, Threads holds those that have a thread. Service, called repeatedly from one thread,
 * joins the runs that ended and starts the ones that are due. A run shares only its TThread with
 * that side.
 */
#include "gate/BusThreads.h"

#include <exception>
#include <system_error>
#include <vector>

TBusThreads::TBusThreads(TMakeRun make, Steady::duration restartPause,
                         std::function<void(const std::string &)> log, TChanged changed)
    : Make(std::move(make)), RestartPause(restartPause), Log(std::move(log)), Changed(std::move(changed))
{
}

TBusThreads::~TBusThreads()
{
    // A std::thread destroyed while joinable ends the process, so all are joined here.
    Stop([](const std::string &) { return true; });
}

void TBusThreads::StartAt(const std::string &bus, Steady::time_point at)
{
    Due[bus] = at;
}

void TBusThreads::Forget(const std::string &bus)
{
    Due.erase(bus);
}

void TBusThreads::Service(Steady::time_point now)
{
    for (auto it = Threads.begin(); it != Threads.end();) {
        TThread &ended = *it->second;
        // One asked to stop is Stop's to take.
        if (!ended.Ended || ended.Stop) {
            ++it;
            continue;
        }
        ended.Thread.join();
        const auto pause = std::chrono::duration_cast<std::chrono::seconds>(RestartPause);
        Log("bus " + it->first + " ended (" + ended.Outcome + "); restarting it in " +
            std::to_string(pause.count()) + " s");
        // Only a bus still in Due restarts; plain indexing would bring back a forgotten one.
        if (Due.count(it->first) != 0)
            Due[it->first] = now + RestartPause;
        Changed(it->first, false);
        it = Threads.erase(it);
    }
    for (auto &[bus, at] : Due) {
        if (Threads.count(bus) != 0 || now < at)
            continue;
        auto thread = std::make_unique<TThread>();
        TThread &started = *thread;
        try {
            // The reference stays good when the pointer moves into Threads, since the TThread
            // itself does not move.
            started.Thread = std::thread([&started, run = Make(bus)] {
                std::string outcome;
                try {
                    outcome = "exit " + std::to_string(run(started.Stop));
                } catch (const std::exception &error) {
                    outcome = std::string("error: ") + error.what();
                } catch (...) {
                    outcome = "error";
                }
                // Stored before Ended, whose atomic store makes it visible to Service.
                started.Outcome = std::move(outcome);
                started.Ended = true;
            });
        } catch (const std::system_error &) {
            // No thread to be had now: tried again after the pause, as a start that failed.
            at = now + RestartPause;
            continue;
        }
        Threads[bus] = std::move(thread);
        Changed(bus, true);
    }
}

void TBusThreads::AskToStop(const std::function<bool(const std::string &)> &which)
{
    for (const auto &[bus, thread] : Threads)
        if (which(bus))
            thread->Stop = true;
}

void TBusThreads::Stop(const std::function<bool(const std::string &)> &which)
{
    // All flags are set before the first join, so three runs of 2 s each end in about 2 s, not 6.
    AskToStop(which);
    for (auto it = Threads.begin(); it != Threads.end();) {
        if (!it->second->Stop) {
            ++it;
            continue;
        }
        it->second->Thread.join();
        Changed(it->first, false);
        it = Threads.erase(it);
    }
}
