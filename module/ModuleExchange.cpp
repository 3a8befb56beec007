/*
 * Wraps the link's many-argument request call in value types, so that callers pass a target and
 * get a reply back.
 */
#include "module/ModuleExchange.h"

#include "link/ModuleRequest.h"

TModuleTarget TargetOf(const TData &data)
{
    return {data.InterfaceKind, data.LinkHandle, data.ModuleAddress};
}

std::uint32_t TModuleReply::Word() const
{
    // Data[3] is widened first: as an int, a byte of 0x80 or more would be shifted into the sign
    // bit.
    return Data[0] | (Data[1] << 8) | (Data[2] << 16) | (static_cast<std::uint32_t>(Data[3]) << 24);
}

TModuleReply RequestModule(const TModuleTarget &target, std::uint8_t command, std::uint8_t parameter,
                           std::array<std::uint8_t, 4> data, std::uint8_t status)
{
    // The reply starts as a copy of the request, because the call below takes and returns status
    // and data through the same variables.
    TModuleReply reply{0, status, data};
    // The driver fills what it answers; 4 KB of zeros on every exchange would buy nothing.
    TReplyBuffer buffer;
    ModuleRequest(target.Kind, target.Handle, target.Address, command, parameter, reply.Status, reply.Data[0],
                  reply.Data[1], reply.Data[2], reply.Data[3], reply.ErrorCode, buffer);
    return reply;
}
