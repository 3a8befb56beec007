#pragma once

#include "gate/GateConfig.h"

#include <chrono>
#include <string>
#include <string_view>

// The words for a connection attempt that failed, from what the client library reports (MQTT
// 3.1.1): a refusal with its CONNACK code and meaning, no answer within the connect timeout,
// or the cause a connection (and TLS handshake) of our own found.
struct TConnectFailure {
    int Code = 0;         // the library's: a CONNACK return code 1..5, or one of its own below 0
    std::string Message;  // the library's text; may be empty
    std::string TlsError; // what OpenSSL said during the attempt; empty when nothing
    std::string Cause;    // what ProbeBroker found; empty when it found nothing or did not run
};

std::string DescribeConnectFailure(const TBrokerConfig &broker, const TConnectFailure &failure);

// Whether a connection of our own may tell more: the attempt failed before the broker answered
// and not by the connect timeout, which ProbeBroker would only wait out again.
bool ProbeMayTellMore(const TConnectFailure &failure);

// The reason of one of OpenSSL's error lines ("…:error:0A000086:SSL routines:func:reason:file:line:"),
// or the line itself when it has no such form.
std::string OpenSslReason(std::string_view line);

// The meaning of a CONNACK return code of MQTT 3.1.1.
std::string ConnackMeaning(int code);

// Another client that connects with the same client id takes the session over: the broker
// closes ours, ours connects again and takes it back, over and over. Seen as losses of the
// connection soon after each connect, several in a row.
class TTakeoverWatch {
public:
    using TClock = std::chrono::steady_clock;
    static constexpr int LossesInARow = 3;
    static constexpr std::chrono::seconds Soon{10};

    void Connected(TClock::time_point now);
    // The text to log once when the losses show the pattern; empty otherwise.
    std::string Lost(TClock::time_point now, const std::string &clientId);
    // The last loss came soon after its connect.
    bool LostSoon() const { return QuickLosses > 0; }

private:
    TClock::time_point ConnectedAt{};
    int QuickLosses = 0;
};
