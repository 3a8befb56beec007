#pragma once

#include "drivers/transport/Link.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

// An open link with what SetConfig last set; the mutex keeps one exchange at a time on it.
struct OpenLink {
    std::mutex Mutex;
    std::unique_ptr<Link> Transport;
    LinkSettings Settings;
};

// The open links of one driver library. A handle is the slot number plus one.
class LinkTable {
public:
    static constexpr int Capacity = 16;

    // Ok and the handle, or TooManyLinks.
    std::int32_t Add(std::unique_ptr<Link> link, std::int32_t &handle);
    // Null for a handle that is not open.
    std::shared_ptr<OpenLink> Find(std::int32_t handle) const;
    // False for a handle that is not open.
    bool Remove(std::int32_t handle);

private:
    mutable std::mutex mutex_;
    std::array<std::shared_ptr<OpenLink>, Capacity> slots_;
};

// The table of the library this code is linked into.
LinkTable &Links();
