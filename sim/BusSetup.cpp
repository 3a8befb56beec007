/*
 * Fills a simulated bus with the modules the options describe. A first pass builds a memory for
 * each module, the memory file is then loaded into that image, and a second pass creates the
 * modules from the result, so each module starts with its final memory. False means that the file
 * did not load or that two modules share an address; modules added before the clash are then
 * already on the bus.
 */
#include "sim/BusSetup.h"

#include "sim/MemoryFile.h"
#include "sim/MemoryMap.h"

#include <set>

namespace kvsim {

bool SetUpBus(const KvsimOptions &options, SimulatedBus &bus, std::string &error)
{
    bus.SetSpeedBound(options.SpeedBound);
    MemoryImage image;
    for (std::size_t index = 0; index < options.Modules.size(); ++index) {
        const ModuleOptions &module = options.Modules[index];
        ConfigMemory memory(module.Address, InfoOf(module.Model).CurrentOnly);
        if (module.SpeedCode)
            memory.Write(MemoryMap::SettingsBlock, MemoryMap::BaudCode, *module.SpeedCode);
        // The key is the module's position in the options, by which the second pass finds its
        // memory again.
        image.emplace(index, memory);
    }
    if (options.MemoryFile && !LoadMemoryFile(*options.MemoryFile, image, error))
        return false;

    std::set<std::uint8_t> addresses;
    for (std::size_t index = 0; index < options.Modules.size(); ++index) {
        const ModuleOptions &settings = options.Modules[index];
        auto module = std::make_unique<SimulatedModule>(settings.Model, image.at(index));
        // The address is asked of the module, not taken from the options, because the loaded file
        // may have changed the memory. insert reports false in second when the address is already
        // in the set.
        if (!addresses.insert(module->BusAddress()).second) {
            error = "two modules answer bus address " + std::to_string(module->BusAddress());
            return false;
        }
        if (settings.Version)
            module->SetVersion(*settings.Version);
        for (const auto &[input, source] : settings.Sources) {
            AnalogChannel channel = module->Channel(input);
            channel.Source = source;
            module->SetChannel(input, channel);
        }
        for (const auto &[input, signal] : settings.Signals)
            module->SetSignal(input, signal);
        for (const auto &[input, converterError] : settings.AnalogErrors) {
            // SetChannel takes a whole channel, so the current one is read first and only the
            // errors are changed; a fresh channel would lose the source set above.
            AnalogChannel channel = module->Channel(input);
            channel.GainError = converterError.first;
            channel.OffsetCounts = converterError.second;
            module->SetChannel(input, channel);
        }
        InputScript inputs;
        // A pattern wins over a fixed input state, which becomes a pattern of one entry. With
        // neither, the script keeps its default pattern.
        if (!settings.InputPattern.empty())
            inputs.Pattern = settings.InputPattern;
        else if (settings.DigitalInputs)
            inputs.Pattern = {*settings.DigitalInputs};
        inputs.Step = settings.InputStep;
        inputs.Toggles = settings.InputToggles;
        module->SetInputScript(std::move(inputs));
        module->RaiseStatusBits(settings.StatusBits);
        for (const PeriodicBits &raise : settings.StatusRaises)
            module->AddStatusRaise(raise);
        for (const auto &[block, address] : settings.FaultyCells)
            module->AddFaultyCell(block, address);
        for (const auto &[input, drift] : settings.Drifts)
            module->AddDriftAfterCalibration(input, drift.first, drift.second);
        module->SetMemoryReplies(settings.MemoryReplyStyle);
        // The module is handed over here and the pointer is empty afterwards, so all its settings
        // must be made before.
        bus.Add(std::move(module));
    }
    // Reached only once every module is on the bus, so a setup that fails does not give the bus
    // the file.
    if (options.MemoryFile)
        bus.SetMemoryFile(*options.MemoryFile);
    for (const FaultRule &rule : options.Faults)
        bus.Faults().Add(rule);
    return true;
}

} // namespace kvsim
