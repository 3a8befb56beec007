#include "drivers/transport/MemoryAddressEcho.h"

namespace {

constexpr std::uint8_t ReadMemoryCommand = 102;
constexpr std::uint8_t WriteMemoryCommand = 103;

bool RepeatsAddress(const KvMessage &request, const KvMessage &reply)
{
    return reply.Data[0] == request.Data[0] && reply.Data[1] == request.Data[1];
}

// Where the habit of the request's command is kept; nothing for a command that is not a memory one.
std::optional<std::size_t> CommandIndex(const KvMessage &request)
{
    if (request.Command == ReadMemoryCommand)
        return 0;
    if (request.Command == WriteMemoryCommand)
        return 1;
    return std::nullopt;
}

} // namespace

bool MemoryAddressEcho::Admits(const KvMessage &request, const KvMessage &reply) const
{
    const auto command = CommandIndex(request);
    return !command || !modules_[request.Address][*command].Known || RepeatsAddress(request, reply);
}

void MemoryAddressEcho::Learn(const KvMessage &request, const KvMessage &reply)
{
    const auto command = CommandIndex(request);
    if (!command)
        return;
    Habit *habit = &modules_[request.Address][*command];
    if (!RepeatsAddress(request, reply)) {
        *habit = {};
        return;
    }
    // One address alone proves nothing: a module that answers with zeros repeats address 0.
    if (habit->Repeated && *habit->Repeated != request.Data[0])
        habit->Known = true;
    habit->Repeated = request.Data[0];
}

void MemoryAddressEcho::Forget(const KvMessage &request)
{
    if (const auto command = CommandIndex(request))
        modules_[request.Address][*command] = {};
}

void MemoryAddressEcho::Reset()
{
    for (auto &module : modules_)
        module.fill({});
}
