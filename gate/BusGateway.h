#pragma once

#include "gate/DoutCommands.h"
#include "gate/GateConfig.h"
#include "gate/HomeAssistantDiscovery.h"
#include "gate/MqttSession.h"
#include "gate/ThrottledLog.h"

#include <atomic>
#include <chrono>
#include <string>

// One bus of the gateway: its link, its modules and their groups, polled on their periods and
// published through the bus's own broker session. Runs in a process of its own, because the
// driver binding is one per process. The sets of the outputs come through a second session,
// one the broker does not keep, so that no set is stored for a bus that is away.
class TBusGateway {
public:
    TBusGateway(const TGateConfig &gate, const TBusConfig &bus);

    // The topic every topic of the bus starts with: kv/<gateway>/<bus>.
    std::string Root() const;
    // What the command session subscribes to: the dout/set of every module.
    std::string SetTopics() const;
    // Polls until stop is set; the exit code of the bus process.
    int Run(TMqttSession &values, TMqttSession &commands, const std::atomic<bool> &stop);
    // A message of the command session, from the client library's thread: kept for the bus
    // thread, or answered at once.
    void Arrived(TMqttSession &session, const std::string &topic, std::string_view payload, bool retained);
    // Answers the sets that are past their deadline and, with a link open (handle not 0),
    // writes the fresh ones.
    void ServeSets(TMqttSession &session, std::int32_t handle);
    // The gateway process's end of the socket pair the bus's metrics go to; -1: none.
    void SendMetricsTo(int fd) { MetricsOut = fd; }
    int MetricsFd() const { return MetricsOut; }
    // The bus's config messages for Home Assistant that the broker keeps, as they arrive.
    TKeptDiscovery &KeptDiscovery() { return Kept; }
    // Until the time, the next deadline of a set, a set that arrived, or stop.
    void WaitUntil(std::chrono::steady_clock::time_point until, const std::atomic<bool> &stop);

private:
    void Answer(TMqttSession &session, const TDoutAnswer &answer);

    const TGateConfig &Gate;
    const TBusConfig &Bus;
    TDoutCommands Commands;
    TThrottledLog Refusals;
    TKeptDiscovery Kept;
    int MetricsOut = -1;
};
