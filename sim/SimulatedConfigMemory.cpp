/*
 * Keeps the configuration bytes in three arrays and maps block numbers to positions in them.
 * Lookups go through IndexOf, which gives one past the end for an unknown block: Read, Write and
 * HasBlock test for that, and BlockData leaves it to at(). Byte addresses need no test, as a
 * std::uint8_t cannot leave a block of 256 bytes.
 */
#include "sim/SimulatedConfigMemory.h"

#include "sim/MemoryMap.h"

#include <algorithm>

namespace kvsim {

namespace {

// Block 30 gives 1; an unknown block such as 5 gives 3, the size of Blocks.
std::size_t IndexOf(std::uint8_t block)
{
    return static_cast<std::size_t>(
        std::find(ConfigMemory::Blocks.begin(), ConfigMemory::Blocks.end(), block) -
        ConfigMemory::Blocks.begin());
}

constexpr std::uint8_t CurrentRangeCode = 4;
constexpr std::uint8_t DefaultBaudCode = 4; // 9600 Bd

} // namespace

ConfigMemory::ConfigMemory(std::uint8_t busAddress, bool currentOnly)
{
    // Bytes not set below stay 0, because blocks_ is value-initialised.
    Block &settings = blocks_[IndexOf(MemoryMap::SettingsBlock)];
    // A current-only module leaves the factory set to its one range.
    for (int input = 0; input < 8; ++input)
        settings[MemoryMap::FirstAinRange + input] = currentOnly ? CurrentRangeCode : 0;
    for (int byte = 0; byte < 4; ++byte) {
        const int group = MemoryMap::DigitalGroups + 3 * byte;
        settings[group + MemoryMap::DoutInitialOffset] = 0x00;
        // All ones inverts each line between its level and its bit in a message.
        settings[group + MemoryMap::DinNegationOffset] = 0xFF;
        settings[group + MemoryMap::DoutNegationOffset] = 0xFF;
    }
    settings[MemoryMap::BaudCode] = DefaultBaudCode;
    settings[MemoryMap::BusAddress] = busAddress;
    blocks_[IndexOf(MemoryMap::CalibrationBlockLow)].fill(0xFF);
    blocks_[IndexOf(MemoryMap::CalibrationBlockHigh)].fill(0xFF);
}

bool ConfigMemory::HasBlock(std::uint8_t block)
{
    return IndexOf(block) < Blocks.size();
}

std::optional<std::uint8_t> ConfigMemory::Read(std::uint8_t block, std::uint8_t address) const
{
    const std::size_t index = IndexOf(block);
    if (index >= Blocks.size())
        return std::nullopt;
    return blocks_[index][address];
}

bool ConfigMemory::Write(std::uint8_t block, std::uint8_t address, std::uint8_t value)
{
    const std::size_t index = IndexOf(block);
    if (index >= Blocks.size())
        return false;
    blocks_[index][address] = value;
    return true;
}

std::uint32_t ConfigMemory::DigitalMask(std::uint8_t groupOffset) const
{
    const Block &settings = blocks_[IndexOf(MemoryMap::SettingsBlock)];
    std::uint32_t mask = 0;
    // Group 0 holds the lowest byte: 0x01, 0x00, 0x00, 0x80 in groups 0 to 3 give 0x80000001.
    for (int byte = 0; byte < 4; ++byte)
        mask |= static_cast<std::uint32_t>(settings[MemoryMap::DigitalGroups + 3 * byte + groupOffset])
                << (8 * byte);
    return mask;
}

std::span<const std::uint8_t, 256> ConfigMemory::BlockData(std::uint8_t block) const
{
    return blocks_.at(IndexOf(block));
}

std::span<std::uint8_t, 256> ConfigMemory::BlockData(std::uint8_t block)
{
    return blocks_.at(IndexOf(block));
}

} // namespace kvsim
