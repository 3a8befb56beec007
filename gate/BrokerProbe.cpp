/*
 * Opens a trial connection to the broker and puts the first obstacle it meets into words.
 * ProbeBroker sets up TLS from the configured files when the broker uses it, lets Connect try the
 * resolved addresses, then shakes hands and reads the result of the certificate check. Each step
 * returns its reason at once, so a later step can rely on the earlier ones, and an empty string
 * means that no obstacle was found. No MQTT packet is sent, and the connection is dropped at the
 * end.
 */
#include "gate/BrokerProbe.h"

#include "gate/GateFiles.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Owns one descriptor and closes it on every way out; -1 stands for none. Connect moves a
// descriptor out by swapping, which leaves -1 behind for the destructor.
struct TSocket {
    ~TSocket()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    int Fd = -1;
};

// OpenSSL's reason for what just failed, in brackets; empty when it gave none.
std::string Because()
{
    // Takes the oldest entry of the thread's error queue, then empties the queue so that the rest
    // cannot turn up as the reason of a later failure.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return {};
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return std::string(" (") + text + ")";
}

// The buffer has the 16 bytes of an IPv6 address, so it holds either family. inet_pton returns 1
// only for a valid literal; a host name gives 0 for both.
bool IsIpLiteral(const std::string &host)
{
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// Connected within the bound, or the reason it is not.
std::string Connect(const TBrokerConfig &broker, std::chrono::seconds bound, TSocket &socket)
{
    // The family stays unspecified, so both IPv4 and IPv6 addresses come back, and SOCK_STREAM
    // keeps out the same addresses repeated for other socket types.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int resolved =
        getaddrinfo(broker.Host.c_str(), std::to_string(broker.Port).c_str(), &hints, &found);
    if (resolved != 0)
        return "the name " + broker.Host + " does not resolve: " + gai_strerror(resolved);
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
    std::string failure = "no address";
    // Addresses are tried in the resolver's order and each gets the whole bound. The first that
    // connects wins; when none does, the text carries the error of the last one tried.
    for (const addrinfo *address = found; address != nullptr; address = address->ai_next) {
        TSocket attempt;
        attempt.Fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (attempt.Fd < 0)
            continue;
        int error = 0;
        // The socket does not block, so connect normally returns at once with EINPROGRESS and poll
        // does the waiting.
        if (::connect(attempt.Fd, address->ai_addr, address->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                pollfd wait{attempt.Fd, POLLOUT, 0};
                socklen_t length = sizeof error;
                // Ready for writing means only that the attempt is over, well or badly; SO_ERROR
                // tells which, with 0 for connected. A poll that returns anything but 1 counts as
                // a timeout.
                if (::poll(&wait, 1, static_cast<int>(bound.count() * 1000)) != 1)
                    error = ETIMEDOUT;
                else
                    ::getsockopt(attempt.Fd, SOL_SOCKET, SO_ERROR, &error, &length);
            }
        }
        if (error != 0) {
            failure = std::strerror(error);
            continue;
        }
        ::fcntl(attempt.Fd, F_SETFL, ::fcntl(attempt.Fd, F_GETFL) & ~O_NONBLOCK);
        // The socket is blocking again by now, so these limits are what keeps SSL_connect from
        // waiting forever on a silent peer. The bound has to be at least one second: a zero
        // timeval means no limit.
        const timeval limit{static_cast<time_t>(bound.count()), 0};
        ::setsockopt(attempt.Fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(attempt.Fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        // The caller's socket takes the descriptor over; attempt is left with the caller's -1 and
        // closes nothing.
        std::swap(socket.Fd, attempt.Fd);
        return {};
    }
    return "no connection to " + broker.Host + ":" + std::to_string(broker.Port) + ": " + failure;
}

// The DNS names and addresses the certificate is for, to show beside a name that does not match.
std::string NamesOf(X509 *certificate)
{
    // Only the subject alternative names are read, not the common name. A certificate without that
    // extension gives a null list and ends as "no name".
    std::string names;
    auto *alternatives =
        static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    for (int i = 0; alternatives != nullptr && i < sk_GENERAL_NAME_num(alternatives); ++i) {
        const GENERAL_NAME *name = sk_GENERAL_NAME_value(alternatives, i);
        std::string text;
        if (name->type == GEN_DNS) {
            // An ASN.1 string need not end in a zero byte, so its length is passed along.
            text.assign(reinterpret_cast<const char *>(ASN1_STRING_get0_data(name->d.dNSName)),
                        static_cast<std::size_t>(ASN1_STRING_length(name->d.dNSName)));
        } else if (name->type == GEN_IPADD) {
            const int length = ASN1_STRING_length(name->d.iPAddress);
            char address[INET6_ADDRSTRLEN] = {};
            if (inet_ntop(length == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(name->d.iPAddress), address,
                          sizeof address) != nullptr)
                text = address;
        }
        if (!text.empty())
            names += (names.empty() ? "" : ", ") + text;
    }
    GENERAL_NAMES_free(alternatives);
    return names.empty() ? "no name" : names;
}

} // namespace

std::string ProbeBroker(const TBrokerConfig &broker, std::chrono::seconds bound)
{
    // Without TLS, reaching the port is all that can be checked; the socket closes on return.
    if (!broker.UsesTls()) {
        TSocket socket;
        return Connect(broker, bound, socket);
    }
    // Checked before any traffic, so a bad file is named even when the broker is out of reach.
    if (const auto problem = TlsFileProblem(broker))
        return problem->Key + " " + problem->Why;
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                                    SSL_CTX_free);
    if (!context)
        return "TLS cannot be set up";
    // An empty CaFile selects OpenSSL's default locations in place of a file.
    if (broker.CaFile.empty()
            ? SSL_CTX_set_default_verify_paths(context.get()) != 1
            : SSL_CTX_load_verify_locations(context.get(), broker.CaFile.c_str(), nullptr) != 1)
        return "ca file " + broker.CaFile.string() + " holds no certificate" + Because();
    if (!broker.CertFile.empty() &&
        SSL_CTX_use_certificate_chain_file(context.get(), broker.CertFile.c_str()) != 1)
        return "cert file " + broker.CertFile.string() + " holds no certificate" + Because();
    // The key comes after the certificate because OpenSSL compares a key with a certificate of its
    // type that is already loaded; a pair that does not match fails here.
    if (!broker.KeyFile.empty() &&
        SSL_CTX_use_PrivateKey_file(context.get(), broker.KeyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        return "key file " + broker.KeyFile.string() + " holds no key for the certificate" + Because();
    // The handshake goes on whatever the check finds, so that its result can be read after it.
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr);

    // Declared before tls, so the SSL object is freed while the descriptor is still open.
    // SSL_set_fd does not take the descriptor over; TSocket closes it.
    TSocket socket;
    if (const std::string failure = Connect(broker, bound, socket); !failure.empty())
        return failure;
    const std::unique_ptr<SSL, decltype(&SSL_free)> tls(SSL_new(context.get()), SSL_free);
    if (!tls)
        return "TLS cannot be set up";
    SSL_set_fd(tls.get(), socket.Fd);
    // An IP literal is compared with the certificate's address entries and sends no server name,
    // as that extension carries host names only. A host name is both sent and compared.
    if (IsIpLiteral(broker.Host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(tls.get()), broker.Host.c_str());
    } else {
        SSL_set_tlsext_host_name(tls.get(), broker.Host.c_str());
        SSL_set1_host(tls.get(), broker.Host.c_str());
    }
    // Leftovers of the set-up calls would otherwise be reported as the reason for a failed
    // handshake.
    ERR_clear_error();
    if (SSL_connect(tls.get()) != 1) {
        return "no TLS handshake on port " + std::to_string(broker.Port) +
               ": the broker does not speak TLS there, or broke the handshake off" + Because();
    }
    const long verified = SSL_get_verify_result(tls.get());
    std::string cause;
    // With VerifyServer off, a certificate that fails the check is no cause, and the result stays
    // empty.
    if (broker.VerifyServer && verified != X509_V_OK) {
        if (verified == X509_V_ERR_HOSTNAME_MISMATCH || verified == X509_V_ERR_IP_ADDRESS_MISMATCH) {
            // This call returns a reference of our own, which X509_free gives back; it accepts
            // null too.
            X509 *certificate = SSL_get1_peer_certificate(tls.get());
            cause = "the broker's certificate does not match the name " + broker.Host + ": it is for " +
                    (certificate != nullptr ? NamesOf(certificate) : std::string("no name"));
            X509_free(certificate);
        } else {
            cause = std::string("the broker's certificate is not trusted: ") +
                    X509_verify_cert_error_string(verified) + " (checked against " +
                    (broker.CaFile.empty() ? std::string("the system's CA certificates")
                                           : "ca file " + broker.CaFile.string()) +
                    ")";
        }
    }
    SSL_shutdown(tls.get());
    return cause;
}
