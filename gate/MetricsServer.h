#pragma once

#include "gate/GateConfig.h"

#include <functional>
#include <string>

// The HTTP endpoint of the metrics, on GNU libmicrohttpd's own thread: GET /metrics gives the
// page the callback makes (it runs on that thread), anything else 404 or 405.
class TMetricsServer {
public:
    using TPage = std::function<std::string()>;

    TMetricsServer(const TListenAddress &address, TPage page);
    ~TMetricsServer();
    TMetricsServer(const TMetricsServer &) = delete;
    TMetricsServer &operator=(const TMetricsServer &) = delete;

    // False, with the reason, when the address cannot be listened on.
    bool Listening() const { return Daemon != nullptr; }
    const std::string &Error() const { return Failure; }

private:
    friend struct TMetricsRequests;
    TPage Page;
    void *Daemon = nullptr; // struct MHD_Daemon
    std::string Failure;
};
