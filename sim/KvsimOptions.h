#pragma once

#include "sim/AnalogSignal.h"
#include "sim/FaultPlan.h"
#include "sim/ModuleModel.h"
#include "sim/SimulatedModule.h"
#include "sim/TimedBits.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvsim {

enum class Transport { Vexlink2, Modbus, Udp };

struct ModuleOptions {
    ModuleModel Model = ModuleModel::KV430;
    std::uint8_t Address = 1;
    std::optional<std::uint8_t> SpeedCode; // stored at start; the factory's 9600 Bd otherwise
    std::optional<std::string> Version;
    std::vector<std::pair<int, double>> Sources;                         // input, value
    std::vector<std::pair<int, AnalogSignal>> Signals;                   // input, scripted source
    std::vector<std::pair<int, std::pair<double, double>>> AnalogErrors; // input, gain, offset
    std::optional<std::uint32_t> DigitalInputs;
    std::vector<std::uint32_t> InputPattern; // in place of DigitalInputs, one word per step
    std::chrono::milliseconds InputStep{0};
    std::vector<PeriodicBits> InputToggles;
    std::uint32_t StatusBits = 0;
    std::vector<PeriodicBits> StatusRaises;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> FaultyCells; // block, address
    std::vector<std::pair<int, std::pair<double, double>>>
        Drifts; // input, gain, offset after its calibration
    MemoryReplies MemoryReplyStyle = MemoryReplies::RepeatAddress;
};

struct KvsimOptions {
    bool Help = false;
    Transport Kind = Transport::Vexlink2;
    std::optional<std::filesystem::path> Link;
    std::string UdpHost = "127.0.0.1";
    std::uint16_t UdpPort = 0;
    std::vector<ModuleOptions> Modules; // a KV-430 at address 1 when none is given
    std::optional<std::filesystem::path> MemoryFile;
    std::vector<FaultRule> Faults;
    bool WireTime = false;
    unsigned WireBaud = 9600;
    bool SpeedBound = false;  // a module answers only at the speed its configuration holds
    bool ShowOutputs = false; // each change of a module's outputs on standard error
    // Where the control socket listens (kvsim-ctl), if anywhere.
    std::optional<std::filesystem::path> ControlSocket;
};

// Empty with a message for a command line kvsim cannot run with.
std::optional<KvsimOptions> ParseKvsimOptions(std::span<const std::string_view> arguments,
                                              std::string &error);

std::string KvsimHelpText();

} // namespace kvsim
