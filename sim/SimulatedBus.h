#pragma once

#include "drivers/protocol/KvMessage.h"
#include "sim/FaultPlan.h"
#include "sim/SimulatedModule.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kvsim {

// The modules on one bus, shared by a server thread and whoever drives the simulation.
class SimulatedBus {
public:
    // Modules keep their position (their index in the memory file) for the life of the bus.
    SimulatedModule &Add(std::unique_ptr<SimulatedModule> module);
    std::size_t ModuleCount() const;

    // The answer of the module at this request's address, if any. Memory written by the
    // request is saved to the memory file at once, so it survives a crash as well as a restart.
    std::optional<ModuleAnswer> Exchange(const KvMessage &request);
    // True when some module answers this address (at this line speed, where the transport has one).
    bool Answers(std::uint8_t address, std::optional<unsigned> lineBaud = std::nullopt) const;

    // Keeps the memory of every module in this file from now on.
    void SetMemoryFile(const std::filesystem::path &file);

    // Once bound, a module answers only while the line runs at the speed its configuration
    // holds, as on a real bus; unbound, at any speed, as a pseudo-terminal carries any.
    void SetSpeedBound(bool bound);
    bool SpeedBound() const;

    // Called, under the bus lock, with the module's address and output levels whenever a
    // request changes them.
    using OutputReport = std::function<void(std::uint8_t address, std::uint32_t levels)>;
    void SetOutputReport(OutputReport report);

    // Runs f(module) under the bus lock, for changing the world around a module meanwhile.
    template <typename Function> decltype(auto) WithModule(std::size_t index, Function &&function)
    {
        std::lock_guard lock(mutex_);
        return function(*modules_.at(index));
    }

    FaultPlan &Faults() { return faults_; }

private:
    SimulatedModule *ModuleAt(std::uint8_t address) const;
    void SaveMemory() const;

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<SimulatedModule>> modules_;
    std::optional<std::filesystem::path> memoryFile_;
    OutputReport outputReport_;
    bool speedBound_ = false;
    FaultPlan faults_;
};

} // namespace kvsim
