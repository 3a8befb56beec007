/*
 * Serves one page over HTTP with libmicrohttpd. The constructor starts a daemon with its own
 * polling thread, which calls Serve for each request; Serve checks method and path and then asks
 * the page function for fresh text. That function therefore runs on the daemon's thread and must
 * lock what it shares. A failed start does not throw: Daemon stays null and Failure holds the
 * reason.
 */
#include "gate/MetricsServer.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>

namespace {

// A scraper that holds a connection open must not hold the endpoint.
constexpr unsigned ConnectionTimeoutSeconds = 10;
constexpr unsigned ConnectionLimit = 16;

enum MHD_Result Reply(MHD_Connection *connection, unsigned status, const std::string &body, const char *type)
{
    // The library must copy the body, because the string may be a temporary that is gone before
    // the reply is sent.
    MHD_Response *response =
        MHD_create_response_from_buffer(body.size(), const_cast<char *>(body.data()), MHD_RESPMEM_MUST_COPY);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    const enum MHD_Result result = MHD_queue_response(connection, status, response);
    // This gives up only our own reference; the queued reply keeps one until it has been sent.
    MHD_destroy_response(response);
    return result;
}

} // namespace

struct TMetricsRequests {
    static enum MHD_Result Serve(void *context, MHD_Connection *connection, const char *url,
                                 const char *method, const char *, const char *, size_t *uploadSize,
                                 void **state)
    {
        // The first call only announces the request; a body is not read.
        if (*state == nullptr) {
            // Only its address is used, as a mark other than null that tells the later calls for a
            // request from the first.
            static int announced;
            *state = &announced;
            return MHD_YES;
        }
        // Setting the size to zero tells the library that the data was consumed. It calls again
        // with size zero at the end of the body, and only then is the reply queued.
        if (*uploadSize != 0) {
            *uploadSize = 0;
            return MHD_YES;
        }
        // HEAD takes the same path as GET; the library leaves out the body.
        if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0)
            return Reply(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "only GET\n", "text/plain; charset=utf-8");
        if (std::strcmp(url, "/metrics") != 0)
            return Reply(connection, MHD_HTTP_NOT_FOUND, "the metrics are at /metrics\n",
                         "text/plain; charset=utf-8");
        const auto &server = *static_cast<TMetricsServer *>(context);
        return Reply(connection, MHD_HTTP_OK, server.Page(), "text/plain; version=0.0.4; charset=utf-8");
    }
};

TMetricsServer::TMetricsServer(const TListenAddress &address, TPage page) : Page(std::move(page))
{
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    // A colon occurs in IPv6 addresses but not in IPv4 ones, so it decides the family. Host must
    // be a numeric address, since inet_pton does not resolve names.
    const bool six = address.Host.find(':') != std::string::npos;
    const sockaddr *bound = nullptr;
    if (six) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<std::uint16_t>(address.Port));
        inet_pton(AF_INET6, address.Host.c_str(), &v6.sin6_addr);
        bound = reinterpret_cast<const sockaddr *>(&v6);
    } else {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<std::uint16_t>(address.Port));
        inet_pton(AF_INET, address.Host.c_str(), &v4.sin_addr);
        bound = reinterpret_cast<const sockaddr *>(&v4);
    }
    // Cleared so that an error left by an earlier call is not reported as the reason for a failed
    // start.
    errno = 0;
    // The IPv6 flag must match the family of the bound address, so both follow from six.
    Daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | (six ? MHD_USE_IPv6 : 0),
                              static_cast<std::uint16_t>(address.Port), nullptr, nullptr,
                              &TMetricsRequests::Serve, this, MHD_OPTION_SOCK_ADDR, bound,
                              MHD_OPTION_CONNECTION_TIMEOUT, ConnectionTimeoutSeconds,
                              MHD_OPTION_CONNECTION_LIMIT, ConnectionLimit, MHD_OPTION_END);
    if (Daemon == nullptr)
        Failure = "the metrics endpoint cannot listen on " + address.Host + ":" +
                  std::to_string(address.Port) +
                  (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
}

TMetricsServer::~TMetricsServer()
{
    // Stopping waits for the daemon's thread to finish, so the page function is no longer called
    // once the members are destroyed.
    if (Daemon != nullptr)
        MHD_stop_daemon(static_cast<MHD_Daemon *>(Daemon));
}
