#pragma once

#include "core/TData.h"
#include "tests/support/TestDriverFolder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// kvsim as the run script starts it, found through its ready line; stopped with the object.
class KvsimProcess {
public:
    explicit KvsimProcess(std::vector<std::string> arguments);
    ~KvsimProcess();
    KvsimProcess(const KvsimProcess &) = delete;
    KvsimProcess &operator=(const KvsimProcess &) = delete;

    // The pseudo-terminal's path or the UDP port; empty when kvsim did not come up in 10 s.
    std::optional<std::string> ReadyLine() const;

private:
    pid_t pid_ = -1;
    int readyFd_ = -1;
};

// Opens the link to kvsim as the connection dialog would: the Vexlink-2 driver on COM port 1
// mapped to kvsim's pseudo-terminal at `baud`, or the LAN converter on 127.0.0.1. Leaves `data`
// connected and gives 0, or the driver's code.
std::int32_t OpenLinkToKvsim(TData &data, bool udp, const std::string &readyLine,
                             const kvsim::test::TestDriverFolder &folder, std::int32_t baud,
                             std::int32_t timeoutMs);
