#pragma once

#include "gate/BrokerFailure.h"
#include "gate/GateConfig.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// One connection to the broker through Eclipse Paho's asynchronous client: QoS 1 for every
// message, a last will, and Paho's offline buffer, which keeps the newest BufferSize messages
// while the broker is away and sends them when it returns. The session reconnects on its own
// with a growing pause. Publish may be called from any thread.
struct TMqttSettings {
    TBrokerConfig Broker;
    std::string ClientId;
    std::string Password; // from the password file; never logged
    int BufferSize = 10000;
    std::string WillTopic; // retained: the will, and the online text after every connect; none when empty
    std::string WillPayload = "offline";
    std::string OnlinePayload = "online";
    std::vector<std::string> Subscriptions;
    // A session the broker forgets when it ends: nothing is queued for the client while it is
    // away, and nothing that was in flight is sent again.
    bool CleanSession = false;
};

class TMqttSession;
// A message of a subscription, from the client library's thread, with the session it came
// through to answer on and the retain flag the broker gave it.
using TMessageHandler = std::function<void(TMqttSession &session, const std::string &topic,
                                           std::string_view payload, bool retained)>;

class TMqttSession {
public:
    // Nothing is connected yet: Service starts the first attempt. A bad setting (such as a TLS
    // file that cannot be read) is reported through error and leaves the session unusable.
    TMqttSession(TMqttSettings settings, TMessageHandler onMessage);
    ~TMqttSession();
    TMqttSession(const TMqttSession &) = delete;
    TMqttSession &operator=(const TMqttSession &) = delete;

    bool Usable() const { return Client != nullptr; }
    const std::string &CreateError() const { return Error; }

    // QoS 1; buffered while the broker is away. False when the buffer refused it outright.
    bool Publish(const std::string &topic, const std::string &payload, bool retained);
    // Starts a connection attempt when none runs and the pause after the last has passed.
    void Service(std::chrono::steady_clock::time_point now);
    bool Connected() const { return IsConnected.load(); }
    // Sends the final retained message, waits a bounded time for what is queued, disconnects.
    void Close(const std::string &finalPayload, std::chrono::milliseconds bound);

    std::uint64_t Published() const { return PublishedCount.load(); }
    std::uint64_t Delivered() const { return DeliveredCount.load(); }
    // Messages the buffer had to let go of while the broker was away: published but neither
    // delivered nor still waiting.
    std::uint64_t Dropped();
    // Messages waiting in the outage buffer or in flight.
    std::uint64_t Buffered() const;
    std::uint64_t Connects() const { return ConnectCount.load(); }
    // Why connection attempts failed or the connection was lost, since the last call, each in
    // words that name the cause; a failure like the one before is not repeated.
    std::vector<std::string> TakeFailures();

private:
    friend struct TPahoCallbacks;
    void NoteFailure(const std::string &text);

    TMqttSettings Settings;
    TMessageHandler Handler;
    void *Client = nullptr; // MQTTAsync
    std::string Error;
    std::atomic<bool> IsConnected{false};
    std::atomic<bool> Attempting{false};
    std::atomic<std::uint64_t> PublishedCount{0};
    std::atomic<std::uint64_t> DeliveredCount{0};
    std::atomic<std::uint64_t> RefusedCount{0};
    std::atomic<std::uint64_t> ConnectCount{0};
    std::uint64_t DroppedSeen = 0;
    std::chrono::steady_clock::time_point NextAttempt{};
    std::chrono::milliseconds Pause;
    std::vector<std::string> ServerUris; // every broker, the first first
    std::mutex FailureMutex;
    std::string ConnectedTo; // the broker of the last connection
    std::deque<std::string> Failures;
    std::string LastNoted;
    std::string TlsError; // OpenSSL's reason during the attempt
    TTakeoverWatch Takeover;
};
