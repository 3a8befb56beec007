// kvsim-ctl: tells a running kvsim (started with --control) what is applied to its inputs.

#include "sim/ControlCommand.h"
#include "sim/ControlSocket.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// The exit codes the help text lists, next to 0 for success. They let a script tell a value kvsim
// turned down (1) from a kvsim that cannot be reached (3).
constexpr int ExitUsage = 2;
constexpr int ExitRefused = 1;
constexpr int ExitNoSimulator = 3;
// Five seconds and zero microseconds. It bounds each single send or receive, not the whole
// exchange; a receive that runs out returns -1, which ends the reply loop below.
constexpr timeval ReplyLimit{5, 0};

constexpr std::string_view Help = R"(Usage: kvsim-ctl [--socket PATH] [--module ADDRESS] REQUEST

Tells a running kvsim, started with --control, what is applied to the inputs
of a simulated module, while the tool or kvctl talks to it.

Requests:
  ain N VALUE   apply VALUE to analog input N from now on: volts, or mA on
                the 0 - 20mA range (a point or a comma: 9.5 or 9,5);
                0 shorts the input
  ain N         what is applied to input N
  din BITS      levels of DIN0..DIN31 before the negation mask (0x.. or decimal)
  status BITS   raise these status register bits (bit 6 ERR24: 0x40)

Options:
  --socket PATH     the control socket of kvsim --control-socket PATH
                    (default: $XDG_RUNTIME_DIR/kvsim-control, or
                    /tmp/kvsim-control-UID, where kvsim --control listens)
  --module ADDRESS  the module at this bus address (default: the first one
                    kvsim was given)

Examples, for the calibration of AIN0 against scripts/run.sh's simulator:
  kvsim-ctl ain 0 0      short AIN0 (the zero step)
  kvsim-ctl ain 0 9.5    apply 9.5 V to AIN0 (the span step)

Exit status: 0 done, 1 refused by kvsim, 2 bad usage, 3 no kvsim to talk to.
)";

// Returns the exit code instead of exiting, so that main can write return Usage(...). Every call
// comes before the socket is opened, so there is nothing to close.
int Usage(const std::string &message)
{
    std::cerr << "kvsim-ctl: " << message << "\nTry 'kvsim-ctl --help'.\n";
    return ExitUsage;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    std::filesystem::path socketPath = kvsim::DefaultControlSocket();
    std::string module;
    // These are views into argv or, for the prefix added below, into module; that string must not
    // change once its view is in the list.
    std::vector<std::string_view> words;
    for (std::size_t next = 0; next < arguments.size(); ++next) {
        const std::string_view argument = arguments[next];
        if (argument == "--help" || argument == "-h") {
            std::cout << Help;
            return 0;
        }
        if (argument == "--socket" || argument == "--module") {
            // Checked before ++next, so that an option standing last on the command line does not
            // read past the end of the arguments.
            if (next + 1 == arguments.size())
                return Usage(std::string(argument) + " needs a value");
            const std::string_view value = arguments[++next];
            if (argument == "--socket")
                socketPath = value;
            else
                module = value;
            continue;
        }
        // Only two dashes mark an unknown option. A negative value has one and stays a word of the
        // request, as in ain 0 -5.
        if (argument.starts_with("--"))
            return Usage("unknown option '" + std::string(argument) + "'");
        words.push_back(argument);
    }
    if (words.empty())
        return Usage("no request");
    // The option becomes a prefix of the request line: --module 3 ain 0 9.5 is sent as module 3
    // ain 0 9.5.
    if (!module.empty())
        words.insert(words.begin(), {"module", module});
    // The request's words go as they are, one line: kvsim checks them.
    std::string request;
    for (const std::string_view word : words) {
        // Words are joined with single blanks, so a blank inside one would shift the words after
        // it, and a line break would end the request early.
        if (word.empty() || word.find_first_of(" \t\r\n") != std::string_view::npos)
            return Usage("an empty word or one with a blank in it: '" + std::string(word) + "'");
        request.append(word).push_back(' ');
    }
    // At least one word is present here, so the last character is the blank added after it; the
    // line break that ends the request takes its place.
    request.back() = '\n';
    // The size compared includes the closing line break.
    if (request.size() > kvsim::MaxControlLine)
        return Usage("the request is too long");

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too: one byte must remain for the terminating zero,
    // which memcpy does not copy and the zeroed address supplies.
    if (socketPath.native().size() >= sizeof address.sun_path)
        return Usage("the socket path is too long");
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.native().size());
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) {
        std::cerr << "kvsim-ctl: no socket: " << std::strerror(errno) << '\n';
        return ExitNoSimulator;
    }
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &ReplyLimit, sizeof ReplyLimit);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &ReplyLimit, sizeof ReplyLimit);
    if (::connect(connection, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        std::cerr << "kvsim-ctl: no kvsim answers at " << socketPath.string() << " (" << std::strerror(errno)
                  << "): start it with --control, as scripts/run.sh does\n";
        return ExitNoSimulator;
    }
    // Values for a simulator of somebody else's are not ours to set, nor its replies ours to trust.
    if (!kvsim::PeerIsThisUser(connection)) {
        std::cerr << "kvsim-ctl: " << socketPath.string() << " is served by another user\n";
        return ExitNoSimulator;
    }
    // MSG_NOSIGNAL turns a connection closed by the other side into an error return; without it
    // SIGPIPE would end the program before it could report anything. A partly sent line counts as
    // a failure as well.
    if (::send(connection, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        std::cerr << "kvsim-ctl: the request did not go out: " << std::strerror(errno) << '\n';
        return ExitNoSimulator;
    }
    std::string reply;
    char buffer[256];
    // A stream may deliver the line in pieces, so they are gathered up to the line break. The cap
    // is tested before each read, so a reply can grow to 1023 + 256 = 1279 bytes at most.
    while (reply.find('\n') == std::string::npos && reply.size() < 1024) {
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0)
            break;
        reply.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(connection);
    // Without a line break find returns npos and the whole text is kept, so a reply cut short is
    // still judged by how it begins.
    reply = reply.substr(0, reply.find('\n'));
    if (reply.starts_with("ok")) {
        // From ok AIN0 9.5 V this prints AIN0 9.5 V; a bare ok prints an empty line.
        const std::string_view shown = std::string_view(reply).substr(2);
        std::cout << (shown.starts_with(' ') ? shown.substr(1) : shown) << '\n';
        return 0;
    }
    if (reply.starts_with("error: ")) {
        std::cerr << "kvsim-ctl: " << reply.substr(7) << '\n';
        return ExitRefused;
    }
    // Reached when the connection closed or timed out with nothing received, and also for text
    // that begins with neither ok nor error.
    std::cerr << "kvsim-ctl: no reply from kvsim at " << socketPath.string() << '\n';
    return ExitNoSimulator;
}
