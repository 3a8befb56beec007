#pragma once

#include <array>
#include <cstdint>

// The eight bytes of a module request or reply, as they travel inside every framing.
struct KvMessage {
    std::uint8_t Address = 0;
    std::uint8_t Command = 0;
    std::uint8_t Parameter = 0;
    std::uint8_t Status = 0;
    std::array<std::uint8_t, 4> Data{};

    bool operator==(const KvMessage &) const = default;
};
