#pragma once

#include "sim/LineFormat.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kvsim {

// The module's end of a serial line: the master side of a pseudo-terminal. The slave side is
// what a driver opens, directly or through a symbolic link.
class PseudoTerminal {
public:
    static std::unique_ptr<PseudoTerminal> Open(std::string &error);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    int MasterFd() const { return master_; }
    const std::string &SlavePath() const { return slavePath_; }
    // Replaces an existing symbolic link, never another kind of file; removed again on close.
    bool CreateLink(const std::filesystem::path &link, std::string &error);
    // The speed and format the driver set on its side.
    std::optional<LineFormat> Line() const;
    // Puts a byte on the line from the slave side, so that a read of the master returns; how a
    // server blocked in that read is told to look at its stop flag.
    void WakeReader() const;
    // Pulls the plug: the slave side sees a hang-up and its path disappears.
    void Close();

private:
    PseudoTerminal() = default;

    int master_ = -1;
    int slaveHeld_ = -1;
    std::string slavePath_;
    std::optional<std::filesystem::path> link_;
};

} // namespace kvsim
