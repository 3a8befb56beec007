#pragma once

#include "gate/GateConfig.h"
#include "gate/MetricsServer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

// The gateway's side of the metrics: the last samples each running bus gave (once a second, from
// its thread), and the endpoint that serves them. A bus that has ended shows as not running,
// without its old counts.
class TMetricsHub {
public:
    // connects: the gateway's own session's connection count, asked from the endpoint's thread.
    TMetricsHub(const TListenAddress &address, std::function<std::uint64_t()> connects);
    ~TMetricsHub();
    TMetricsHub(const TMetricsHub &) = delete;
    TMetricsHub &operator=(const TMetricsHub &) = delete;

    bool Listening() const { return Server.Listening(); }
    const std::string &Error() const { return Server.Error(); }

    void Started(const std::string &bus);
    void Ended(const std::string &bus);
    // From the bus's thread: its samples, replacing those before.
    void Take(const std::string &bus, std::string samples);

private:
    std::string Page();

    std::function<std::uint64_t()> Connects;
    std::mutex Mutex;
    std::map<std::string, std::string> Samples; // the last of each running bus
    std::map<std::string, bool> Running;
    TMetricsServer Server; // last: it serves from the others
};
