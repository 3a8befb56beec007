/*
 * Routes each request to the module at its address and carries out the side effects of the
 * exchange: saving changed memory and reporting changed outputs. One mutex guards the module list,
 * the modules' state and the bus settings. The public methods here take it, while ModuleAt and
 * SaveMemory rely on their caller holding it.
 */
#include "sim/SimulatedBus.h"

#include "sim/MemoryFile.h"
#include "sim/MemoryMap.h"

#include <iostream>

namespace kvsim {

SimulatedModule &SimulatedBus::Add(std::unique_ptr<SimulatedModule> module)
{
    std::lock_guard lock(mutex_);
    modules_.push_back(std::move(module));
    return *modules_.back();
}

std::size_t SimulatedBus::ModuleCount() const
{
    std::lock_guard lock(mutex_);
    return modules_.size();
}

std::optional<ModuleAnswer> SimulatedBus::Exchange(const KvMessage &request)
{
    std::lock_guard lock(mutex_);
    SimulatedModule *module = ModuleAt(request.Address);
    if (module == nullptr)
        return std::nullopt;
    const std::uint32_t outputsBefore = module->DigitalOutputs();
    const ModuleAnswer answer = module->Handle(request);
    // Taking the flag also clears it, so later reads do not save again.
    if (module->TakeMemoryChanged())
        SaveMemory();
    // Writing the outputs or their negation mask changes the levels.
    if (outputReport_ && module->DigitalOutputs() != outputsBefore)
        outputReport_(module->BusAddress(), module->DigitalOutputs());
    return answer;
}

bool SimulatedBus::Answers(std::uint8_t address, std::optional<unsigned> lineBaud) const
{
    std::lock_guard lock(mutex_);
    const SimulatedModule *module = ModuleAt(address);
    return module != nullptr && (!speedBound_ || !lineBaud || module->HearsAt(*lineBaud));
}

bool SimulatedBus::SpeedBound() const
{
    std::lock_guard lock(mutex_);
    return speedBound_;
}

void SimulatedBus::SetSpeedBound(bool bound)
{
    std::lock_guard lock(mutex_);
    speedBound_ = bound;
}

void SimulatedBus::SetMemoryFile(const std::filesystem::path &file)
{
    std::lock_guard lock(mutex_);
    memoryFile_ = file;
}

// The report runs inside Exchange with the non-recursive mutex held, so it must not call back into
// the bus's locking methods.
void SimulatedBus::SetOutputReport(OutputReport report)
{
    std::lock_guard lock(mutex_);
    outputReport_ = std::move(report);
}

// If two modules share an address, the one added first gets the requests.
SimulatedModule *SimulatedBus::ModuleAt(std::uint8_t address) const
{
    for (const auto &module : modules_) {
        if (module->BusAddress() == address)
            return module.get();
    }
    return nullptr;
}

void SimulatedBus::SaveMemory() const
{
    if (!memoryFile_)
        return;
    MemoryImage image;
    for (std::size_t index = 0; index < modules_.size(); ++index)
        image.emplace(index, modules_[index]->Memory());
    std::string error;
    // A failed save does not stop the answer; the next attempt comes with the next memory write.
    if (!SaveMemoryFile(*memoryFile_, image, error))
        std::cerr << "kvsim: " << error << '\n';
}

} // namespace kvsim
