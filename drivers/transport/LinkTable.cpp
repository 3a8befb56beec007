/*
 * Hands out handles for open links from a fixed set of slots, all guarded by one mutex. Find
 * returns shared ownership, so a link in use survives its removal until the last user lets go.
 */
#include "drivers/transport/LinkTable.h"

#include "abi/DriverCode.h"

std::int32_t LinkTable::Add(std::unique_ptr<Link> link, std::int32_t &handle)
{
    std::lock_guard lock(mutex_);
    // The lowest free slot is taken, so handles of closed links are reused.
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
        if (slots_[slot])
            continue;
        slots_[slot] = std::make_shared<OpenLink>();
        slots_[slot]->Transport = std::move(link);
        handle = static_cast<std::int32_t>(slot + 1);
        return DriverCode::Ok;
    }
    return DriverCode::TooManyLinks;
}

std::shared_ptr<OpenLink> LinkTable::Find(std::int32_t handle) const
{
    std::lock_guard lock(mutex_);
    if (handle < 1 || handle > Capacity)
        return nullptr;
    return slots_[static_cast<std::size_t>(handle - 1)];
}

bool LinkTable::Remove(std::int32_t handle)
{
    // Declared outside the locked block, so a link destroyed here does not hold up the table.
    std::shared_ptr<OpenLink> removed;
    {
        std::lock_guard lock(mutex_);
        if (handle < 1 || handle > Capacity)
            return false;
        removed = std::move(slots_[static_cast<std::size_t>(handle - 1)]);
    }
    return removed != nullptr;
}

LinkTable &Links()
{
    static LinkTable table;
    return table;
}
