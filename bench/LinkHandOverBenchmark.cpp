// What handing a driver call to a link's worker costs the process, apart from the call itself:
// empty calls, each after a rest as a polling window makes them, against the same rests alone.
// The CPU time is the process's (getrusage), so it holds both threads' part of each hand-over.
//
//   kv_link_hand_over_benchmark [--calls N] [--rest-ms M]

#include "bench/ProcessCpu.h"
#include "link/LinkWorker.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

namespace {

template <typename Step> double CpuPerStep(int steps, std::chrono::milliseconds rest, const Step &step)
{
    const double before = ProcessCpuSeconds().Total();
    for (int k = 0; k < steps; ++k) {
        std::this_thread::sleep_for(rest);
        step();
    }
    return (ProcessCpuSeconds().Total() - before) / steps;
}

} // namespace

int main(int argc, char **argv)
{
    int calls = 1000;
    int restMs = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--calls")
            calls = std::stoi(argv[i + 1]);
        else if (option == "--rest-ms")
            restMs = std::stoi(argv[i + 1]);
    }
    const std::chrono::milliseconds rest(restMs);
    TLinkWorker worker;
    const double handedOver = CpuPerStep(calls, rest, [&worker] {
        std::promise<void> done;
        worker.Post([&done] { done.set_value(); });
        done.get_future().wait();
    });
    const double restOnly = CpuPerStep(calls, rest, [] {});
    std::printf("| %d calls, %d ms apart | %.1f µs | %.1f µs | %.1f µs |\n", calls, restMs, 1e6 * handedOver,
                1e6 * restOnly, 1e6 * (handedOver - restOnly));
    return 0;
}
