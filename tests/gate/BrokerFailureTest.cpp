/*
 * Checks how a failed or repeatedly lost broker connection is put into words for the log. Failures
 * are plain values handed to DescribeConnectFailure and ProbeMayTellMore, a raw OpenSSL line goes
 * through OpenSslReason, and TTakeoverWatch is driven with made-up time points, so the tests never
 * sleep.
 */
#include "gate/BrokerFailure.h"

#include <gtest/gtest.h>

namespace {

// Only the port and the TLS mode vary; the fixed host appears in the expected words.
TBrokerConfig Broker(int port, TTlsMode tls)
{
    TBrokerConfig broker;
    broker.Host = "broker.example";
    broker.Port = port;
    broker.Tls = tls;
    return broker;
}

// What the client library reports, as Paho 1.3 words it, and the words the log gets.
TEST(BrokerFailureTest, NamesTheCause)
{
    // Both configurations leave TLS on Auto, so the port alone tells them apart. The same bare
    // "TCP/TLS connect failure" reads as nothing taking the connection on 1883, but keeps the
    // library's words and code on 8883.
    const TBrokerConfig plain = Broker(1883, TTlsMode::Auto);
    const TBrokerConfig tls = Broker(8883, TTlsMode::Auto);
    const std::string verifyFailed = "certificate verify failed";
    // A failure holds the code, the library's message, OpenSSL's reason and the finding of our own
    // handshake. The cases fix which one wins: our own finding, then OpenSSL's reason, then the
    // message with its code, and "no reason given" when all are empty.
    const struct {
        TBrokerConfig Config;
        TConnectFailure Failure;
        std::string Words;
    } cases[] = {
        {plain,
         {5, "CONNACK return code", "", ""},
         "broker.example:1883 failed: the broker refused it with CONNACK 5, not authorised: wrong "
         "credentials"},
        {plain, {4, "CONNACK return code", "", ""}, "CONNACK 4, bad user name or password"},
        {plain, {2, "CONNACK return code", "", ""}, "CONNACK 2, identifier rejected"},
        {plain, {3, "CONNACK return code", "", ""}, "CONNACK 3, server unavailable"},
        {plain, {1, "CONNACK return code", "", ""}, "CONNACK 1, unacceptable protocol version"},
        {tls, {5, "CONNACK return code", "", ""}, "CONNACK 5, not authorised"},
        {plain, {-1, "TCP connect timeout", "", ""}, "failed: no answer within 5 s (connect timeout)"},
        {plain,
         {-1, "TCP/TLS connect failure", "", ""},
         "failed: no connection: nothing takes it on that port"},
        {tls,
         {-1, "TCP/TLS connect failure", verifyFailed, "the broker's certificate does not match the name"},
         "broker.example:8883 failed: the broker's certificate does not match the name"},
        {tls,
         {-1, "TCP/TLS connect failure", "", "ca file /etc/ca.crt: No such file or directory"},
         "failed: ca file /etc/ca.crt: No such file or directory"},
        // Without a handshake of our own, OpenSSL's reason.
        {tls,
         {-1, "TCP/TLS connect failure", verifyFailed, ""},
         "failed: the broker's certificate is not trusted"},
        {tls,
         {-1, "TCP/TLS connect failure", "wrong version number", ""},
         "failed: TLS: wrong version number"},
        {tls, {-1, "TCP/TLS connect failure", "", ""}, "failed: TCP/TLS connect failure (-1)"},
        {plain, {-3, "", "", ""}, "failed: no reason given (-3)"},
    };
    for (const auto &c : cases) {
        const std::string words = DescribeConnectFailure(c.Config, c.Failure);
        // Words may be any part of the text, so only the cases that spell out host and port check
        // the beginning.
        EXPECT_NE(words.find(c.Words), std::string::npos) << c.Failure.Message << "\ngave: " << words;
    }
}

// Not after a refusal, which says all, nor after the timeout, which the probe would wait out again.
TEST(BrokerFailureTest, AConnectionOfOurOwnOnlyWhereItCanTellMore)
{
    // The first and last failures share the code -1, so the message has to decide.
    EXPECT_TRUE(ProbeMayTellMore({-1, "TCP/TLS connect failure", "", ""}));
    EXPECT_FALSE(ProbeMayTellMore({5, "CONNACK return code", "", ""}));
    EXPECT_FALSE(ProbeMayTellMore({-1, "TCP connect timeout", "", ""}));
}

TEST(BrokerFailureTest, TakesOpenSslsReasonFromItsLine)
{
    // The reason is the field after the function name; the source file, line number and newline
    // behind it are dropped. A line without such fields comes back whole, less its newline.
    EXPECT_EQ(
        OpenSslReason("C0E63FAEB37F0000:error:0A000086:SSL routines:tls_post_process_server_certificate:"
                      "certificate verify failed:../ssl/statem/statem_clnt.c:1889:\n"),
        "certificate verify failed");
    EXPECT_EQ(OpenSslReason("something else\n"), "something else");
}

TEST(TakeoverWatchTest, LosingTheSessionSoonAfterEachConnectIsReportedOnce)
{
    using namespace std::chrono_literals;
    TTakeoverWatch watch;
    // An hour past the epoch, so that no time used here equals a default-constructed time point.
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    std::vector<std::string> reports;
    // One session: connect, live for the given time, be lost, and reconnect a second later. An
    // empty text from Lost means nothing to report.
    const auto cycle = [&](std::chrono::seconds lived) {
        watch.Connected(now);
        now += lived;
        if (auto text = watch.Lost(now, "kvgate-plant1"); !text.empty())
            reports.push_back(text);
        now += 1s;
    };
    // Two short sessions, then one of 60 s that starts the count again, then two more short ones.
    // Were the count not reset, the fourth session would already be the third short one and give a
    // report.
    cycle(2s);
    cycle(1s);
    cycle(60s); // a connection that lasted: no pattern
    cycle(1s);
    cycle(1s);
    EXPECT_TRUE(reports.empty());
    cycle(1s);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("3 times in a row within 10 s of connecting: another client probably connects "
                              "with the client id kvgate-plant1"),
              std::string::npos)
        << reports[0];
    // The losses go on in the same pattern, 13 short sessions in a row by the end, and add no
    // second report.
    for (int i = 0; i < 10; ++i)
        cycle(1s);
    EXPECT_EQ(reports.size(), 1u);
}

} // namespace
