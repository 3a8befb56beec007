/*
 * Keeps one broker connection going. A call of Service starts an attempt when none runs and the
 * pause is over, and Paho reports the outcome through TPahoCallbacks on its own thread. Connected
 * and ConnectFailed end the attempt, and Lost marks the session as down so that a later Service
 * tries again. Atomic flags and counters carry the state between the threads, while FailureMutex
 * guards the failure texts, the TLS reason, the takeover watch and the name of the last broker.
 * Publish hands messages to the library, and Dropped works out from the counters which of them
 * were let go.
 */
#include "gate/MqttSession.h"

#include "gate/BrokerProbe.h"

#include <MQTTAsync.h>

#include <algorithm>
#include <thread>

namespace {

constexpr std::chrono::milliseconds FirstPause{500};
constexpr std::chrono::milliseconds LongestPause{30'000};
constexpr int QualityOfService = 1;
constexpr int KeepAliveSeconds = 20;
constexpr std::size_t FailuresKept = 16;

std::string ServerUri(const TBrokerConfig &broker, const TBrokerAddress &server)
{
    // A literal IPv6 address needs brackets in the URI.
    const std::string host =
        server.Host.find(':') != std::string::npos ? "[" + server.Host + "]" : server.Host;
    return (broker.UsesTls() ? "ssl://" : "tcp://") + host + ":" + std::to_string(server.Port);
}

std::string ServerUri(const TBrokerConfig &broker)
{
    return ServerUri(broker, {broker.Host, broker.Port});
}

// Paho takes a null pointer, not an empty string, as a file that is not set. The pointer belongs
// to the path, so the path must outlive its use; Service passes members of Settings.
const char *OrNull(const std::filesystem::path &path)
{
    return path.empty() ? nullptr : path.c_str();
}

} // namespace

// The client library calls back on its own thread.
struct TPahoCallbacks {
    // Everything tied to a connection is done again here after every connect, because a broker
    // that kept no session has forgotten the subscriptions.
    static void Connected(void *context, MQTTAsync_successData *data)
    {
        auto &session = *static_cast<TMqttSession *>(context);
        if (data != nullptr && data->alt.connect.serverURI != nullptr) {
            const std::lock_guard lock(session.FailureMutex);
            session.ConnectedTo = data->alt.connect.serverURI;
        }
        // Set before Attempting is cleared, so that there is no moment between the two lines at
        // which both flags are false and a new attempt looks due.
        session.IsConnected = true;
        session.Attempting = false;
        // The next outage starts again from the shortest pause.
        session.Pause = FirstPause;
        ++session.ConnectCount;
        {
            const std::lock_guard lock(session.FailureMutex);
            session.Takeover.Connected(std::chrono::steady_clock::now());
        }
        auto client = static_cast<MQTTAsync>(session.Client);
        for (const std::string &topic : session.Settings.Subscriptions)
            MQTTAsync_subscribe(client, topic.c_str(), QualityOfService, nullptr);
        // Replaces the retained will the broker may have published when the last connection broke;
        // without it, later subscribers would still read the offline text.
        if (!session.Settings.WillTopic.empty())
            session.Publish(session.Settings.WillTopic, session.Settings.OnlinePayload, true);
    }

    static void ConnectFailed(void *context, MQTTAsync_failureData *data)
    {
        auto &session = *static_cast<TMqttSession *>(context);
        TConnectFailure failure;
        // The library may give no details; the failure then keeps its default code and message.
        if (data != nullptr) {
            failure.Code = data->code;
            failure.Message = data->message != nullptr ? data->message : "";
        }
        {
            // The reason is copied out and the lock released before the probe, which may take up
            // to its timeout, and before NoteFailure, which takes the same mutex.
            const std::lock_guard lock(session.FailureMutex);
            failure.TlsError = session.TlsError;
        }
        const TBrokerConfig &broker = session.Settings.Broker;
        // On the library's thread, which has nothing else to do while the session is down.
        if (ProbeMayTellMore(failure))
            failure.Cause = ProbeBroker(broker, broker.ConnectTimeout);
        session.NoteFailure(DescribeConnectFailure(broker, failure));
        // Cleared only after the probe, so Service cannot start another attempt while this one is
        // still being explained.
        session.Attempting = false;
    }

    // Notes the loss and, when the takeover watch finds one, a second text about it. The locks are
    // held in short blocks because NoteFailure locks FailureMutex itself, and locking a std::mutex
    // twice on one thread is undefined. NextAttempt still dates from the attempt that succeeded,
    // so after a longer connection the next Service may reconnect at once.
    static void Lost(void *context, char *cause)
    {
        auto &session = *static_cast<TMqttSession *>(context);
        session.IsConnected = false;
        std::string takeover;
        {
            const std::lock_guard lock(session.FailureMutex);
            const auto now = std::chrono::steady_clock::now();
            takeover = session.Takeover.Lost(now, session.Settings.ClientId);
            // After a connection that lasted, the same loss is news again.
            if (!session.Takeover.LostSoon())
                session.LastNoted.clear();
        }
        std::string server;
        {
            const std::lock_guard lock(session.FailureMutex);
            // With several brokers, the one really connected to is named; the configured first one
            // stands in when the library gave no address.
            server = session.ConnectedTo.empty() ? ServerUri(session.Settings.Broker) : session.ConnectedTo;
        }
        session.NoteFailure("connection to " + server + " lost" +
                            (cause ? std::string(": ") + cause : ": the broker or the network closed it"));
        if (!takeover.empty())
            session.NoteFailure(takeover);
    }

    // Called by the library during the TLS handshake with a text and its length. Each call
    // replaces the reason kept before, and ConnectFailed picks it up; Service clears it before an
    // attempt so that an old reason is not blamed for a new failure.
    static int TlsErrorLine(const char *text, std::size_t length, void *context)
    {
        auto &session = *static_cast<TMqttSession *>(context);
        const std::lock_guard lock(session.FailureMutex);
        session.TlsError = OpenSslReason(std::string_view(text, length));
        return 0;
    }

    static int Arrived(void *context, char *topic, int topicLength, MQTTAsync_message *message)
    {
        auto &session = *static_cast<TMqttSession *>(context);
        // Paho gives a length of 0 when the topic is a plain null-terminated string, and the real
        // length when the topic holds null characters itself.
        const std::string name =
            topicLength > 0 ? std::string(topic, static_cast<std::size_t>(topicLength)) : std::string(topic);
        // Not copied: the handler decides what of it to keep.
        const std::string_view payload(static_cast<const char *>(message->payload),
                                       static_cast<std::size_t>(std::max(message->payloadlen, 0)));
        if (session.Handler)
            session.Handler(session, name, payload, message->retained != 0);
        // Returning 1 tells the library that the message was taken, which makes this callback the
        // owner of both the message and the topic. They are freed only after the handler has run,
        // since its payload view points into the message; a handler that needs the payload later
        // must copy it.
        MQTTAsync_freeMessage(&message);
        MQTTAsync_free(topic);
        return 1;
    }

    static void Delivered(void *context, MQTTAsync_token)
    {
        ++static_cast<TMqttSession *>(context)->DeliveredCount;
    }
};

// Makes the client without connecting. Client is set last, so Usable is true only when the library
// object exists and its callbacks are in place; on failure Error holds the reason and the other
// methods do nothing.
TMqttSession::TMqttSession(TMqttSettings settings, TMessageHandler onMessage)
    : Settings(std::move(settings)), Handler(std::move(onMessage)), Pause(FirstPause)
{
    MQTTAsync_createOptions options = MQTTAsync_createOptions_initializer;
    // Together these two let Publish queue messages during an outage and also before the very
    // first connection. With no persistence the queue lives in memory and ends with the process.
    options.sendWhileDisconnected = 1;
    options.allowDisconnectedSendAtAnyTime = 1;
    options.maxBufferedMessages = Settings.BufferSize;
    options.deleteOldestMessages = 1; // the newest values matter most
    for (const TBrokerAddress &server : Settings.Broker.Servers())
        ServerUris.push_back(ServerUri(Settings.Broker, server));
    MQTTAsync client = nullptr;
    const int created =
        MQTTAsync_createWithOptions(&client, ServerUri(Settings.Broker).c_str(), Settings.ClientId.c_str(),
                                    MQTTCLIENT_PERSISTENCE_NONE, nullptr, &options);
    if (created != MQTTASYNC_SUCCESS) {
        Error = std::string("the MQTT client cannot be made: ") + MQTTAsync_strerror(created);
        return;
    }
    MQTTAsync_setCallbacks(client, this, TPahoCallbacks::Lost, TPahoCallbacks::Arrived,
                           TPahoCallbacks::Delivered);
    Client = client;
}

TMqttSession::~TMqttSession()
{
    if (Client == nullptr)
        return;
    auto client = static_cast<MQTTAsync>(Client);
    // The library's own state is asked, because IsConnected is only this class's view of it.
    if (MQTTAsync_isConnected(client)) {
        MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
        options.timeout = 0;
        MQTTAsync_disconnect(client, &options);
    }
    MQTTAsync_destroy(&client);
}

bool TMqttSession::Publish(const std::string &topic, const std::string &payload, bool retained)
{
    if (Client == nullptr)
        return false;
    MQTTAsync_message message = MQTTAsync_message_initializer;
    // The message structure wants a plain pointer, but the library only reads the payload and
    // keeps its own copy, so the caller's string may go once the call returns.
    message.payload = const_cast<char *>(payload.data());
    message.payloadlen = static_cast<int>(payload.size());
    message.qos = QualityOfService;
    message.retained = retained ? 1 : 0;
    const int sent = MQTTAsync_sendMessage(static_cast<MQTTAsync>(Client), topic.c_str(), &message, nullptr);
    // A refused message counts in RefusedCount only, not in PublishedCount; Dropped adds the two
    // kinds of loss together without counting one twice.
    if (sent != MQTTASYNC_SUCCESS) {
        ++RefusedCount;
        return false;
    }
    ++PublishedCount;
    return true;
}

// The pause runs from the start of an attempt, not from its end. With attempts that keep failing,
// the pauses are 0.5, 1, 2, 4, 8, 16 and then 30 seconds, where doubling to 32 is cut to the
// longest.
void TMqttSession::Service(std::chrono::steady_clock::time_point now)
{
    if (Client == nullptr || IsConnected || Attempting || now < NextAttempt)
        return;
    MQTTAsync_willOptions will = MQTTAsync_willOptions_initializer;
    will.topicName = Settings.WillTopic.c_str();
    will.message = Settings.WillPayload.c_str();
    will.retained = 1;
    will.qos = QualityOfService;
    MQTTAsync_SSLOptions tls = MQTTAsync_SSLOptions_initializer;
    tls.trustStore = OrNull(Settings.Broker.CaFile);
    tls.keyStore = OrNull(Settings.Broker.CertFile);
    tls.privateKey = OrNull(Settings.Broker.KeyFile);
    tls.enableServerCertAuth = Settings.Broker.VerifyServer ? 1 : 0;
    tls.verify = Settings.Broker.VerifyServer ? 1 : 0;
    tls.ssl_error_cb = TPahoCallbacks::TlsErrorLine;
    tls.ssl_error_context = this;
    {
        const std::lock_guard lock(FailureMutex);
        TlsError.clear();
    }
    MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer;
    options.keepAliveInterval = KeepAliveSeconds;
    options.connectTimeout = static_cast<int>(Settings.Broker.ConnectTimeout.count());
    // Without a fallback to MQTT 3.1, which would wait out the connect timeout a second time.
    options.MQTTVersion = MQTTVERSION_3_1_1;
    // A session the broker keeps lets the client library send again what was in flight.
    options.cleansession = Settings.CleanSession ? 1 : 0;
    options.will = Settings.WillTopic.empty() ? nullptr : &will;
    options.ssl = Settings.Broker.UsesTls() ? &tls : nullptr;
    // MQTT 3.1.1 allows no password without a user name, so a password is passed only along with
    // one.
    if (!Settings.Broker.Username.empty()) {
        options.username = Settings.Broker.Username.c_str();
        options.password = Settings.Password.empty() ? nullptr : Settings.Password.c_str();
    }
    // With more brokers the client library tries them in turn at every attempt, the first first.
    std::vector<char *> servers;
    // The pointers lead into ServerUris, which is filled in the constructor and not changed
    // afterwards.
    for (std::string &uri : ServerUris)
        servers.push_back(uri.data());
    // A list given here takes the place of the address given when the client was made; a single
    // broker needs only that address.
    if (servers.size() > 1) {
        options.serverURIs = servers.data();
        options.serverURIcount = static_cast<int>(servers.size());
    }
    options.onSuccess = TPahoCallbacks::Connected;
    options.onFailure = TPahoCallbacks::ConnectFailed;
    options.context = this;
    // These three are set before the connect call because a callback can run before it returns.
    // Set afterwards, Attempting could overwrite the callback's false and block all later
    // attempts, and Pause could undo the reset made in Connected.
    Attempting = true;
    NextAttempt = now + Pause;
    Pause = std::min(Pause * 2, LongestPause);
    const int started = MQTTAsync_connect(static_cast<MQTTAsync>(Client), &options);
    // An attempt that did not start brings no callback, so the flag must be cleared here;
    // NextAttempt has already moved, so the next try still waits.
    if (started != MQTTASYNC_SUCCESS) {
        Attempting = false;
        NoteFailure(std::string("connection to the broker cannot start: ") + MQTTAsync_strerror(started));
    }
}

// The bound applies to each of two waits: with 2 seconds, the queue gets up to 2 seconds and the
// disconnect must be over 4 seconds after the start.
void TMqttSession::Close(const std::string &finalPayload, std::chrono::milliseconds bound)
{
    if (Client == nullptr)
        return;
    auto client = static_cast<MQTTAsync>(Client);
    // A broker discards the will after an orderly disconnect, so the final text has to be
    // published by hand. It is sent before the wait below, which thereby covers it too.
    if (IsConnected && !Settings.WillTopic.empty())
        Publish(Settings.WillTopic, finalPayload, true);
    const auto end = std::chrono::steady_clock::now() + bound;
    while (IsConnected && Delivered() < Published() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (MQTTAsync_isConnected(client)) {
        MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
        options.timeout = static_cast<int>(bound.count());
        MQTTAsync_disconnect(client, &options);
        while (MQTTAsync_isConnected(client) && std::chrono::steady_clock::now() < end + bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Paho does not report a disconnect it was asked for as a lost connection, so the flag is
    // cleared here. A later call of Service would connect again.
    IsConnected = false;
}

std::uint64_t TMqttSession::Buffered() const
{
    // The library returns an array ended by -1, or null when nothing waits; the caller has to free
    // it.
    MQTTAsync_token *tokens = nullptr;
    std::uint64_t pending = 0;
    if (Client != nullptr &&
        MQTTAsync_getPendingTokens(static_cast<MQTTAsync>(Client), &tokens) == MQTTASYNC_SUCCESS && tokens) {
        while (tokens[pending] != -1)
            ++pending;
        MQTTAsync_free(tokens);
    }
    return pending;
}

std::uint64_t TMqttSession::Dropped()
{
    if (Client == nullptr)
        return 0;
    // Published first and delivered last: a message can then only look delivered or waiting
    // twice, never missing, so the count never runs ahead of what was really let go.
    const std::uint64_t published = Published();
    const std::uint64_t pending = Buffered();
    const std::uint64_t delivered = Delivered();
    // With 100 published, 80 delivered and 15 pending, 5 are missing; 2 refused ones make 7. The
    // comparison keeps the unsigned subtraction from wrapping when a message is counted twice.
    const std::uint64_t missing = published > delivered + pending ? published - delivered - pending : 0;
    // The momentary result can fall when a message is seen twice, so the highest value is kept and
    // the count does not go backwards. DroppedSeen has no lock: call this from one thread at a
    // time.
    DroppedSeen = std::max(DroppedSeen, missing + RefusedCount.load());
    return DroppedSeen;
}

std::vector<std::string> TMqttSession::TakeFailures()
{
    const std::lock_guard lock(FailureMutex);
    std::vector<std::string> failures(Failures.begin(), Failures.end());
    // LastNoted stays as it is, so a failure already taken is not reported again when it simply
    // repeats.
    Failures.clear();
    return failures;
}

// Only the text directly before is compared: A, A, B, A leaves A, B, A. When 16 texts wait, the
// oldest makes room. The caller must not hold FailureMutex.
void TMqttSession::NoteFailure(const std::string &text)
{
    const std::lock_guard lock(FailureMutex);
    if (text == LastNoted)
        return;
    LastNoted = text;
    if (Failures.size() >= FailuresKept)
        Failures.pop_front();
    Failures.push_back(text);
}
