#pragma once

#include "sim/SimulatedBus.h"
#include "sim/WakePipe.h"

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace kvsim {

// Where `kvsim --control` listens and `kvsim-ctl` looks unless told otherwise: in the user's
// runtime folder ($XDG_RUNTIME_DIR), else in /tmp under a name with the user id.
std::filesystem::path DefaultControlSocket();

// Whether the process at the other end of a connected local socket runs as this user.
bool PeerIsThisUser(int socket);

// The control socket of a running kvsim: a local stream socket, mode 0600, on which the user's
// own processes change what is applied to the inputs (ApplyControlLine), one request line and
// one reply line at a time. Served in a thread of its own, one connection after another; a
// connection that stays silent is dropped after a while.
class ControlServer {
public:
    // Listens at the path: a stale socket left there by a kvsim that is gone is replaced, anything
    // else is left alone and refused with a message.
    static std::unique_ptr<ControlServer> Open(SimulatedBus &bus, const std::filesystem::path &path,
                                               std::string &error);
    // Stops serving and removes the socket.
    ~ControlServer();
    ControlServer(const ControlServer &) = delete;
    ControlServer &operator=(const ControlServer &) = delete;

private:
    ControlServer(SimulatedBus &bus, int listener, std::filesystem::path path);
    void Run();
    void Serve(int connection);

    SimulatedBus &bus_;
    int listener_;
    std::filesystem::path path_;
    WakePipe wake_;
    std::thread thread_;
};

} // namespace kvsim
