/*
 * Reads and writes single bytes of module memory, each as one request through RequestModule. The
 * block and address select the byte, and the error code of the reply is passed on unchanged. The
 * verified write combines both operations, and the two functions taking TData fix the block to the
 * settings and derive the target from the connection.
 */
#include "module/ConfigMemory.h"

#include "link/ModuleCatalogue.h"

std::uint8_t ReadMemoryByte(const TModuleTarget &target, std::uint8_t block, std::uint8_t memoryAddress,
                            std::uint8_t &value)
{
    const TModuleReply reply =
        RequestModule(target, Command::ReadConfigByte, block, {memoryAddress, memoryAddress, 0, 0});
    // On an error the caller's value stays untouched, so the return code must be checked before it
    // is used.
    if (reply.ErrorCode == 0) {
        value = reply.Data[2];
    }
    return reply.ErrorCode;
}

std::uint8_t WriteMemoryByte(const TModuleTarget &target, std::uint8_t block, std::uint8_t memoryAddress,
                             std::uint8_t value)
{
    return RequestModule(target, Command::WriteConfigByte, block, {memoryAddress, memoryAddress, value, value})
        .ErrorCode;
}

TVerifiedWrite WriteMemoryByteVerified(const TModuleTarget &target, std::uint8_t block,
                                       std::uint8_t memoryAddress, std::uint8_t value,
                                       const std::function<void()> &betweenExchanges)
{
    TVerifiedWrite result;
    result.ErrorCode = WriteMemoryByte(target, block, memoryAddress, value);
    if (result.ErrorCode != 0) {
        return result;
    }
    // An empty std::function would throw when called, so the hook is tested first. It is skipped
    // after a failed write, as no second exchange follows.
    if (betweenExchanges) {
        betweenExchanges();
    }
    std::uint8_t readBack = 0;
    result.ErrorCode = ReadMemoryByte(target, block, memoryAddress, readBack);
    // A failed read-back counts as a link error, not as a mismatch: readBack would still hold its
    // initial 0 then and say nothing about the module.
    result.Mismatch = result.ErrorCode == 0 && readBack != value;
    return result;
}

std::uint8_t ReadConfigByte(const TData &data, std::uint8_t memoryAddress, std::uint8_t &value)
{
    return ReadMemoryByte(TargetOf(data), MemoryBlock::Settings, memoryAddress, value);
}

std::uint8_t WriteConfigByte(const TData &data, std::uint8_t memoryAddress, std::uint8_t value)
{
    return WriteMemoryByte(TargetOf(data), MemoryBlock::Settings, memoryAddress, value);
}
