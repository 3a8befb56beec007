#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QObject;

// A window's tick repeated on the link's thread: each reading runs there, between the window's
// other jobs, and only what it shows anew reaches the window, so an unchanged reading costs the
// window's thread nothing.
class TLinkPolling {
public:
    enum class TPace {
        AfterReading, // the next reading comes the interval after this one ended
        Period,       // one every interval; one that outlasts it is followed by one at once, the
                      // missed periods dropped
    };
    // True once the window asked for no further request: a reading of several checks it before
    // each one.
    using TStopped = std::function<bool()>;
    // On the link's thread: what the window shows of one reading, or null when nothing changed.
    using TRead = std::function<std::function<void()>(const TStopped &stopped)>;
    // What the readings since the last Start cost, for the benchmarks.
    struct TCounts {
        std::uint64_t Readings = 0;
        std::uint64_t HandedOver = 0; // readings that reached the window
        std::chrono::steady_clock::duration Reading{};
        std::chrono::steady_clock::duration Between{}; // from the end of one reading to the next
    };

    explicit TLinkPolling(QObject *window);
    // Stops, and waits for a reading that runs: it may use the window's members.
    ~TLinkPolling();
    TLinkPolling(const TLinkPolling &) = delete;
    TLinkPolling &operator=(const TLinkPolling &) = delete;

    // The first reading at once, on the link's worker; false when there is no such link.
    bool Start(std::uint8_t kind, std::int32_t handle, std::chrono::milliseconds interval, TPace pace,
               TRead read);
    // No reading starts from now on; stopped runs on the window's thread once none runs.
    void Stop(std::function<void()> stopped = {});
    bool Running() const;
    TCounts Counts() const;

private:
    struct TRun;
    static void Step(const std::shared_ptr<TRun> &run);

    QObject *Window;
    // The current run last; a run stopped by a new Start may still be reading.
    std::vector<std::shared_ptr<TRun>> Runs;
};
