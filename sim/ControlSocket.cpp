/*
 * Serves request lines on a local stream socket from a thread of its own. Open looks at what
 * occupies the path, binds and listens, and only then constructs the server, whose constructor
 * starts Run. Run takes one connection at a time, checks the user at the other end and hands it to
 * Serve, which cuts the bytes into lines and answers each through ApplyControlLine. Both loops
 * also poll the wake pipe, by which the destructor ends them before it releases the socket.
 */
#include "sim/ControlSocket.h"

#include "sim/ControlCommand.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kvsim {

namespace {

// A client is a person's command: it sends its line at once. One that does not is dropped, so
// that the next one is served.
constexpr int IdleLimitMs = 2000;

bool FillAddress(const std::filesystem::path &path, sockaddr_un &address, std::string &error)
{
    address = {};
    address.sun_family = AF_UNIX;
    // Refusing equality keeps room for the terminating zero, which clearing the address has
    // already put there. With the 108 bytes of sun_path on Linux, 107 characters fit.
    if (path.native().size() >= sizeof address.sun_path) {
        error = "the control socket path " + path.string() + " is too long for a socket";
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    return true;
}

enum class Occupant { Stale, Live, Foreign };

// What is at the path: a socket of this user's that nobody answers any longer, one that a running
// kvsim answers, or something else.
Occupant OccupantAt(const std::filesystem::path &path, const sockaddr_un &address)
{
    struct stat status {};
    // lstat does not follow symbolic links, so a link to a socket counts as Foreign and is left
    // alone.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != ::geteuid())
        return Occupant::Foreign;
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answered =
        probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (probe >= 0)
        ::close(probe);
    return answered ? Occupant::Live : Occupant::Stale;
}

void SendLine(int connection, const std::string &line)
{
    const std::string text = line + '\n';
    // Without MSG_NOSIGNAL a client that has already hung up would raise SIGPIPE, which by default
    // ends the whole process.
    [[maybe_unused]] const ssize_t sent = ::send(connection, text.data(), text.size(), MSG_NOSIGNAL);
}

} // namespace

std::filesystem::path DefaultControlSocket()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && std::filesystem::is_directory(runtime))
        return std::filesystem::path(runtime) / "kvsim-control";
    return "/tmp/kvsim-control-" + std::to_string(::geteuid());
}

bool PeerIsThisUser(int socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel supplies the user id, not the client. A failed query counts as another user.
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

std::unique_ptr<ControlServer> ControlServer::Open(SimulatedBus &bus, const std::filesystem::path &path,
                                                   std::string &error)
{
    sockaddr_un address;
    if (!FillAddress(path, address, error))
        return nullptr;
    struct stat existing {};
    // When lstat finds nothing, the path is free and bind creates the socket there.
    if (::lstat(path.c_str(), &existing) == 0) {
        switch (OccupantAt(path, address)) {
        case Occupant::Live:
            error = "another kvsim takes control requests at " + path.string() +
                    " (stop it, or give this one --control-socket PATH)";
            return nullptr;
        case Occupant::Foreign:
            error = path.string() + " exists and is not a control socket of this user's: left alone";
            return nullptr;
        // The old socket has to go first, since bind refuses a path that exists.
        case Occupant::Stale:
            break;
        }
        ::unlink(path.c_str());
    }
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        error = std::string("cannot create the control socket: ") + std::strerror(errno);
        return nullptr;
    }
    // Created 0600 from the start: nobody else may ever connect, not even for a moment.
    const mode_t mask = ::umask(0177);
    const bool bound = ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    // Saved at once, because later calls may overwrite errno.
    const int bindError = errno;
    ::umask(mask);
    if (!bound || ::listen(listener, 4) != 0) {
        error = "cannot listen at " + path.string() + ": " + std::strerror(bound ? errno : bindError);
        ::close(listener);
        // Only a socket bound by this call is removed. After a failed bind, whatever is at the
        // path is not ours.
        if (bound)
            ::unlink(path.c_str());
        return nullptr;
    }
    return std::unique_ptr<ControlServer>(new ControlServer(bus, listener, path));
}

// thread_ is declared last, so the listener, the path and the wake pipe are initialised before Run
// starts to use them.
ControlServer::ControlServer(SimulatedBus &bus, int listener, std::filesystem::path path)
    : bus_(bus), listener_(listener), path_(std::move(path)), thread_([this] { Run(); })
{
}

ControlServer::~ControlServer()
{
    // The order matters: Run may use listener_ until it has been joined, so the descriptor is
    // closed only afterwards.
    wake_.Wake();
    thread_.join();
    ::close(listener_);
    ::unlink(path_.c_str());
}

void ControlServer::Run()
{
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_.ReadFd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Tested before accept, so a stop wins over a client that is waiting at the same moment.
        if (fds[1].revents != 0)
            return;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            // Out of descriptors, say: the listener stays readable, so wait rather than spin.
            if (errno != EINTR && errno != ECONNABORTED && wake_.SleepFor(std::chrono::milliseconds(100)))
                return;
            continue;
        }
        if (PeerIsThisUser(connection))
            Serve(connection);
        else
            SendLine(connection, "error: not your simulator");
        ::close(connection);
    }
}

// Request lines until the client closes, stays silent too long or sends a line too long.
void ControlServer::Serve(int connection)
{
    std::string pending;
    for (;;) {
        pollfd fds[2] = {{connection, POLLIN, 0}, {wake_.ReadFd(), POLLIN, 0}};
        // The limit starts anew with each poll: it bounds the silence between two pieces of input,
        // not the length of the connection.
        const int ready = ::poll(fds, 2, IdleLimitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || fds[1].revents != 0)
            return;
        char buffer[MaxControlLine];
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0)
            return;
        // A stream keeps no line boundaries: one recv may bring half a line or several, and the
        // unfinished rest waits here.
        pending.append(buffer, static_cast<std::size_t>(count));
        // The line is erased in the loop's step, after its answer, because the view passed on
        // points into pending.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            // end counts the characters before the newline, so 127 plus the newline make the
            // permitted 128, and 128 plus the newline are refused.
            if (end >= MaxControlLine) {
                SendLine(connection, "error: request line too long");
                return;
            }
            std::string_view line(pending.data(), end);
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            SendLine(connection, ApplyControlLine(bus_, line));
        }
        // 128 characters without a newline can no longer become a valid line. Refusing them now
        // also keeps pending from growing without limit.
        if (pending.size() >= MaxControlLine) {
            SendLine(connection, "error: request line too long");
            return;
        }
    }
}

} // namespace kvsim
