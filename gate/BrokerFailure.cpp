/*
 * Turns a failed broker connection into one line of text for a person, and spots a client id that
 * two clients fight over. The failure is sorted by its code and by fragments of its message, and
 * the first case that fits supplies the text. The takeover watch is separate and keeps state
 * between calls: each connect must be reported before its loss, since the loss is timed from it.
 */
#include "gate/BrokerFailure.h"

namespace {

constexpr std::string_view ConnackText = "CONNACK return code";

bool Contains(const std::string &text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

bool IsRefusal(const TConnectFailure &failure)
{
    // Both tests must hold: a code from 1 to 5 without the CONNACK text is described as another
    // kind of failure.
    return failure.Code >= 1 && failure.Code <= 5 && Contains(failure.Message, ConnackText);
}

bool IsTimeout(const TConnectFailure &failure)
{
    return Contains(failure.Message, "timeout");
}

std::string Where(const TBrokerConfig &broker)
{
    // An IPv6 address has colons of its own, so ::1 with port 8883 becomes [::1]:8883.
    const std::string host =
        broker.Host.find(':') != std::string::npos ? "[" + broker.Host + "]" : broker.Host;
    return host + ":" + std::to_string(broker.Port);
}

} // namespace

std::string OpenSslReason(std::string_view line)
{
    // Skips five colon-separated fields and takes the sixth: "1:error:2:lib:func:reason:file"
    // gives "reason". With fewer fields the rest stays empty and the whole line is returned,
    // without trailing blanks and line ends.
    std::string_view rest = line;
    for (int field = 0; field < 5; ++field) {
        const auto colon = rest.find(':');
        if (colon == std::string_view::npos)
            rest = {};
        else
            rest.remove_prefix(colon + 1);
    }
    const std::string_view reason = rest.substr(0, rest.find(':'));
    if (!reason.empty())
        return std::string(reason);
    const auto end = line.find_last_not_of(" \r\n");
    return std::string(line.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::string ConnackMeaning(int code)
{
    switch (code) {
    case 1:
        return "unacceptable protocol version: the broker does not speak MQTT 3.1.1";
    case 2:
        return "identifier rejected: the broker does not take the client id";
    case 3:
        return "server unavailable: the broker takes no connections now";
    case 4:
        return "bad user name or password";
    case 5:
        return "not authorised: wrong credentials, or the user may not connect";
    default:
        return "a code MQTT 3.1.1 does not define";
    }
}

bool ProbeMayTellMore(const TConnectFailure &failure)
{
    // DescribeConnectFailure settles these two cases before it looks at Cause, so a cause found
    // for them would not be shown.
    return !IsRefusal(failure) && !IsTimeout(failure);
}

std::string DescribeConnectFailure(const TBrokerConfig &broker, const TConnectFailure &failure)
{
    const std::string start = "connection to " + Where(broker) + " failed: ";
    if (IsRefusal(failure))
        return start + "the broker refused it with CONNACK " + std::to_string(failure.Code) + ", " +
               ConnackMeaning(failure.Code);
    if (IsTimeout(failure))
        return start + "no answer within " + std::to_string(broker.ConnectTimeout.count()) +
               " s (connect timeout): the address does not answer, or it takes the connection but "
               "no MQTT answer comes";
    if (!failure.Cause.empty())
        return start + failure.Cause;
    if (broker.UsesTls()) {
        if (Contains(failure.TlsError, "certificate verify failed"))
            return start + "the broker's certificate is not trusted";
        // With TLS and no TLS error, control goes on to the general text below, not to the "no
        // connection" one.
        if (!failure.TlsError.empty())
            return start + "TLS: " + failure.TlsError;
    } else if (Contains(failure.Message, "TCP/TLS connect failure")) {
        return start + "no connection: nothing takes it on that port, the host cannot be reached, or "
                       "its name does not resolve";
    }
    std::string text = start + (failure.Message.empty() ? "no reason given" : failure.Message);
    if (failure.Code != 0)
        text += " (" + std::to_string(failure.Code) + ")";
    return text;
}

void TTakeoverWatch::Connected(TClock::time_point now)
{
    ConnectedAt = now;
}

std::string TTakeoverWatch::Lost(TClock::time_point now, const std::string &clientId)
{
    // A connection that lasted Soon or longer resets the count.
    QuickLosses = now - ConnectedAt < Soon ? QuickLosses + 1 : 0;
    // Equality gives the warning once per run: further quick losses count past the limit and
    // return an empty string.
    if (QuickLosses != LossesInARow)
        return {};
    return "the broker closed the connection " + std::to_string(LossesInARow) + " times in a row within " +
           std::to_string(Soon.count()) +
           " s of connecting: another client probably connects with the client id " + clientId +
           " and takes the session over (give each gateway its own name or client id)";
}
