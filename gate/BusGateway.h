#pragma once

#include "gate/GateConfig.h"
#include "gate/MqttSession.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

// One bus of the gateway: its link, its modules and their groups, polled on their periods and
// published through the bus's own broker session. Runs in a process of its own, because the
// driver binding is one per process.
class TBusGateway {
public:
    TBusGateway(const TGateConfig &gate, const TBusConfig &bus);

    // The topic every topic of the bus starts with: kv/<gateway>/<bus>.
    std::string Root() const;
    // Polls until stop is set; the exit code of the bus process.
    int Run(TMqttSession &session, const std::atomic<bool> &stop);
    // A message of a subscription, from the client library's thread.
    void Arrived(const std::string &topic, const std::string &payload);

    struct TWriteRequest {
        std::string Topic;
        std::string Payload;
    };
    // The writes asked for since the last call, oldest first.
    std::deque<TWriteRequest> TakeWrites();
    // Until the time, a write asked for, or stop.
    void WaitUntil(std::chrono::steady_clock::time_point until, const std::atomic<bool> &stop);

private:
    const TGateConfig &Gate;
    const TBusConfig &Bus;
    std::mutex Mutex;
    std::condition_variable Waiting;
    std::deque<TWriteRequest> Writes;
};
