/*
 * Drives TBusThreads with fake runs on real threads and checks restart after a failure, stopping
 * and forgetting. Make supplies the runs, a 200 ms restart pause and two callbacks that fill Log
 * and Changes. Nothing is restarted unless Service is called, so ServiceUntil stands in for the
 * owner's loop. Runs, callbacks and conditions share the fixture's records under Mutex.
 */
#include "gate/BusThreads.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// Fake runs: bus "steady" counts until stopped; "failing" ends at once as its case says, the
// first time only, and then runs like the other.
class BusThreadsTest : public ::testing::Test {
protected:
    BusThreadsTest()
    {
        // Made before any thread counts in them.
        for (const char *bus : {"steady", "failing", "a", "b", "c"})
            Ticks[bus] = 0;
    }

    TBusThreads::TRun Run(const std::string &bus)
    {
        // The name is captured by value, but the records through this, so the threads must end
        // before the fixture does.
        return [this, bus](const std::atomic<bool> &stop) {
            int start = 0;
            {
                const std::lock_guard lock(Mutex);
                // The start number is kept in a local, so the choice below needs no lock. Clearing
                // Starts makes the next run of "failing" the first again.
                start = ++Starts[bus];
            }
            if (bus == "failing" && start == 1) {
                if (Throws)
                    throw std::runtime_error("boom");
                return 1;
            }
            while (!stop) {
                ++Ticks[bus];
                std::this_thread::sleep_for(1ms);
            }
            const std::lock_guard lock(Mutex);
            ++Stops[bus];
            return 0;
        };
    }

    // Services the threads until the condition holds or a bound passes.
    template <typename Condition> bool ServiceUntil(TBusThreads &threads, Condition condition)
    {
        const auto end = Steady::now() + 5s;
        while (Steady::now() < end) {
            // Called without Mutex, because the callbacks lock it and would deadlock if run from
            // here with it held.
            threads.Service(Steady::now());
            {
                // The condition runs under the lock, so it may read the records but must not lock
                // Mutex itself.
                const std::lock_guard lock(Mutex);
                if (condition())
                    return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    TBusThreads Make()
    {
        return TBusThreads([this](const std::string &bus) { return Run(bus); }, 200ms,
                           [this](const std::string &line) {
                               const std::lock_guard lock(Mutex);
                               Log.push_back(line);
                           },
                           [this](const std::string &bus, bool running) {
                               const std::lock_guard lock(Mutex);
                               Changes.push_back(bus + (running ? " on" : " off"));
                           });
    }

    bool Throws = false;
    std::mutex Mutex;
    std::map<std::string, int> Starts, Stops;
    // Counted without Mutex: the values are atomic, and with every key made beforehand, operator[]
    // never inserts while threads run.
    std::map<std::string, std::atomic<long>> Ticks;
    std::vector<std::string> Log, Changes;
};

TEST_F(BusThreadsTest, AFailedRunIsStartedAgainAfterThePauseWhileTheOtherGoesOn)
{
    // The 200 ms pause is logged in whole seconds, hence "0 s".
    const struct {
        bool Throws;
        const char *Line;
    } cases[] = {
        {false, "bus failing ended (exit 1); restarting it in 0 s"},
        {true, "bus failing ended (error: boom); restarting it in 0 s"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Line);
        Throws = c.Throws;
        // No run is alive here, as the previous case's threads ended with its loop body.
        Starts.clear();
        Log.clear();
        Ticks["steady"] = 0;
        TBusThreads threads = Make();
        const auto start = Steady::now();
        threads.StartAt("steady", start);
        threads.StartAt("failing", start);
        ASSERT_TRUE(ServiceUntil(threads, [&] { return !Log.empty(); }));
        const auto failedAt = Steady::now();
        EXPECT_EQ(Log, std::vector<std::string>{c.Line});
        ASSERT_TRUE(ServiceUntil(threads, [&] { return Starts["failing"] == 2; }));
        // The failure is noticed a little after it happened, so the bound is 150 ms rather than
        // the full 200.
        EXPECT_GE(Steady::now() - failedAt, 150ms) << "not before the pause";
        const long ticks = Ticks["steady"];
        // More than ten further ticks show that the steady bus is still running after the other's
        // restart.
        ASSERT_TRUE(ServiceUntil(threads, [&] { return Ticks["steady"] > ticks + 10; }));
        EXPECT_EQ(Starts["steady"], 1) << "the other bus never stopped";
        EXPECT_TRUE(threads.Running("failing"));
    }
}

TEST_F(BusThreadsTest, StopEndsTheNamedRunsAndOneStillDueStartsAgain)
{
    {
        TBusThreads threads = Make();
        for (const char *bus : {"a", "b", "c"})
            threads.StartAt(bus, Steady::now());
        // Each first start adds a key, so three keys mean that all three runs have begun.
        ASSERT_TRUE(ServiceUntil(threads, [&] { return Starts.size() == 3; }));

        // A reload: a restarts, b goes, c stays.
        threads.Forget("b");
        // Bus b was forgotten first, so this stop leaves nothing to restart it. The counts are
        // read straight afterwards, which holds only if Stop waits for the runs to end.
        threads.Stop([](const std::string &bus) { return bus == "a" || bus == "b"; });
        EXPECT_EQ(Stops["a"], 1);
        EXPECT_EQ(Stops["b"], 1);
        EXPECT_FALSE(threads.Running("a"));
        threads.StartAt("a", Steady::now());
        ASSERT_TRUE(ServiceUntil(threads, [&] { return Starts["a"] == 2; }));
        // Longer than the 200 ms pause, so a restart wrongly left pending for b would be due at
        // the next Service.
        std::this_thread::sleep_for(300ms);
        threads.Service(Steady::now());
        EXPECT_EQ(Starts["b"], 1) << "forgotten";
        EXPECT_EQ(Starts["c"], 1);
        EXPECT_TRUE(Log.empty()) << "a stop is no failure";
    }
    // Gone with the threads: every run saw its stop and ended.
    EXPECT_EQ(Stops["a"], 2);
    EXPECT_EQ(Stops["c"], 1);
    // An "on" and an "off" for each run: two runs of a, one of b and one of c make eight.
    EXPECT_EQ(Changes.size(), 2u * (2 + 1 + 1));
}

} // namespace
