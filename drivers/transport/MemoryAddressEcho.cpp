/*
 * Learns for each module whether its memory replies repeat the requested address, and uses that to
 * turn away replies naming another one. Learn builds the habit that Admits consults; Forget and
 * Reset clear it.
 */
#include "drivers/transport/MemoryAddressEcho.h"

namespace {

constexpr std::uint8_t ReadMemoryCommand = 102;
constexpr std::uint8_t WriteMemoryCommand = 103;

bool IsMemoryCommand(const KvMessage &request)
{
    return request.Command == ReadMemoryCommand || request.Command == WriteMemoryCommand;
}

bool RepeatsAddress(const KvMessage &request, const KvMessage &reply)
{
    return reply.Data[0] == request.Data[0] && reply.Data[1] == request.Data[1];
}

} // namespace

bool MemoryAddressEcho::Admits(const KvMessage &request, const KvMessage &reply) const
{
    // Other commands and modules without a proven habit pass unchecked.
    return !IsMemoryCommand(request) || !modules_[request.Address].Known || RepeatsAddress(request, reply);
}

void MemoryAddressEcho::Learn(const KvMessage &request, const KvMessage &reply)
{
    if (!IsMemoryCommand(request))
        return;
    Habit &habit = modules_[request.Address];
    if (!RepeatsAddress(request, reply)) {
        // One reply that breaks the habit wipes it, and learning starts over.
        habit = {};
        return;
    }
    // One address alone proves nothing: a module that answers with zeros repeats address 0.
    if (habit.Repeated && *habit.Repeated != request.Data[0])
        habit.Known = true;
    // Repeating D1 = 0 and then 16 makes a module known; repeating 0 twice does not.
    habit.Repeated = request.Data[0];
}

void MemoryAddressEcho::Forget(std::uint8_t module)
{
    modules_[module] = {};
}

void MemoryAddressEcho::Reset()
{
    modules_.fill({});
}
