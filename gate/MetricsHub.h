#pragma once

#include "gate/GateConfig.h"
#include "gate/MetricsServer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The gateway process's side of the metrics: a socket pair per bus process, through which the
// bus sends its samples once a second, the last samples of each running bus, and the endpoint
// that serves them. A bus that has ended shows as not running, without its old counts.
class TMetricsHub {
public:
    // connects: the gateway's own session's connection count, asked from the endpoint's thread.
    TMetricsHub(const TListenAddress &address, std::function<std::uint64_t()> connects);
    ~TMetricsHub();
    TMetricsHub(const TMetricsHub &) = delete;
    TMetricsHub &operator=(const TMetricsHub &) = delete;

    bool Listening() const { return Server.Listening(); }
    const std::string &Error() const { return Server.Error(); }

    // The bus process's end of a new socket pair, to hand over at its start; -1 when none.
    int OpenFor(const std::string &bus);
    // After the start: the bus process's end is the process's own now.
    void Started(const std::string &bus, int busEnd, bool running);
    void Ended(const std::string &bus);
    // Takes what the bus processes sent, without waiting.
    void Receive();

private:
    std::string Page();

    std::function<std::uint64_t()> Connects;
    std::vector<char> Buffer;
    std::mutex Mutex;
    std::map<std::string, int> Sockets;         // the gateway's ends
    std::map<std::string, std::string> Samples; // the last of each running bus
    std::map<std::string, bool> Running;
    TMetricsServer Server; // last: it serves from the others
};
