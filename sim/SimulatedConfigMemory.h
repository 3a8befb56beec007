#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kvsim {

// Blocks 0, 30 and 31 of the configuration memory, 256 bytes each.
class ConfigMemory {
public:
    static constexpr std::array<std::uint8_t, 3> Blocks{0, 30, 31};
    using Block = std::array<std::uint8_t, 256>;

    // Factory state: settings at their defaults with the given bus address; calibration
    // blocks erased (0xFF), so no input has a valid record.
    ConfigMemory(std::uint8_t busAddress, bool currentOnly);

    static bool HasBlock(std::uint8_t block);
    // Empty for a block the module does not have.
    std::optional<std::uint8_t> Read(std::uint8_t block, std::uint8_t address) const;
    bool Write(std::uint8_t block, std::uint8_t address, std::uint8_t value);

    // A 32-bit mask of the interleaved digital groups, offset 0 (power-on outputs),
    // 1 (input negation) or 2 (output negation).
    std::uint32_t DigitalMask(std::uint8_t groupOffset) const;

    // Throws std::out_of_range for a block the module does not have.
    std::span<const std::uint8_t, 256> BlockData(std::uint8_t block) const;
    std::span<std::uint8_t, 256> BlockData(std::uint8_t block);

    bool operator==(const ConfigMemory &) const = default;

private:
    std::array<Block, 3> blocks_{};
};

} // namespace kvsim
