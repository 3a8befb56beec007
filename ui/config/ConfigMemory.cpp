/*
 * Reads or writes one settings byte per call. Both public functions go through ConfigRequest,
 * which sends one request and hands back the error code together with the third data byte as the
 * reply.
 */
#include "ui/config/ConfigMemory.h"

#include "link/ModuleCatalogue.h"
#include "link/ModuleRequest.h"

namespace {

std::uint8_t ConfigRequest(const TData &data, std::uint8_t command, std::uint8_t memoryAddress,
                           std::uint8_t value, std::uint8_t &reply)
{
    std::uint8_t status = 0;
    // Address and value each fill two data bytes: address 5 with value 9 goes out as 5, 5, 9, 9.
    std::uint8_t d1 = memoryAddress;
    std::uint8_t d2 = memoryAddress;
    std::uint8_t d3 = value;
    std::uint8_t d4 = value;
    std::uint8_t errorCode = 0;
    TReplyBuffer replyBuffer{};
    ModuleRequest(data.InterfaceKind, data.LinkHandle, data.ModuleAddress, command, MemoryBlock::Settings,
                  status, d1, d2, d3, d4, errorCode, replyBuffer);
    reply = d3;
    return errorCode;
}

} // namespace

std::uint8_t ReadConfigByte(const TData &data, std::uint8_t memoryAddress, std::uint8_t &value)
{
    std::uint8_t reply = 0;
    const std::uint8_t errorCode = ConfigRequest(data, Command::ReadConfigByte, memoryAddress, 0, reply);
    // On an error the caller's value keeps what it held before.
    if (errorCode == 0) {
        value = reply;
    }
    return errorCode;
}

std::uint8_t WriteConfigByte(const TData &data, std::uint8_t memoryAddress, std::uint8_t value)
{
    // A write reports its outcome through the error code alone.
    std::uint8_t ignored = 0;
    return ConfigRequest(data, Command::WriteConfigByte, memoryAddress, value, ignored);
}
