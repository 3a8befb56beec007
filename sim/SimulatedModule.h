#pragma once

#include "drivers/protocol/KvMessage.h"
#include "drivers/protocol/ModuleRefusal.h"
#include "sim/AnalogSignal.h"
#include "sim/ModuleModel.h"
#include "sim/SimulatedConfigMemory.h"
#include "sim/TimedBits.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvsim {

// Why the module turns a request down; each framing has its own way to say so.
using Refusal = ModuleRefusal;

// The reply message (address, command and parameter echoed, status byte 0), or a refusal.
struct ModuleAnswer {
    KvMessage Reply;
    Refusal Refused = Refusal::None;
};

namespace StatusBit {
inline constexpr std::uint32_t Fn = 1u << 1;
inline constexpr std::uint32_t Prf = 1u << 2;
inline constexpr std::uint32_t PowerOn = 1u << 4;
inline constexpr std::uint32_t Reset = 1u << 5;
inline constexpr std::uint32_t Err24 = 1u << 6;
} // namespace StatusBit

// What is wired to an analog input: the applied value in the unit of the input's range (volts,
// or milliamperes on the current range) and the converter's own gain and offset error.
struct AnalogChannel {
    double Source = 0.0;
    double GainError = 1.0;
    double OffsetCounts = 0.0;
};

// What a module puts around the byte in its replies to configuration reads and writes; nothing
// obliges it to repeat the memory address.
enum class MemoryReplies {
    RepeatAddress,  // D1 = D2 = the address; a write's reply also repeats the value in D3, D4
    Zeros,          // a read's reply carries only the byte in D3, a write's reply only zeros
    AddressInReads, // a read's reply as RepeatAddress, a write's reply as Zeros
};

// One module on the bus. Not thread-safe: SimulatedBus serialises access.
class SimulatedModule {
public:
    // Fresh from the factory.
    SimulatedModule(ModuleModel model, std::uint8_t busAddress);
    // Powered on with the memory it kept from an earlier run; answers the address stored there.
    SimulatedModule(ModuleModel model, const ConfigMemory &memory);

    ModuleModel Model() const { return model_; }
    // The address it answers; a new address written to memory counts from the next power-on.
    std::uint8_t BusAddress() const { return busAddress_; }

    ModuleAnswer Handle(const KvMessage &request);

    // Takes the stored bus address, drives the outputs to their power-on state and flags the
    // power-on in the status register.
    void PowerCycle();

    void SetChannel(int input, const AnalogChannel &channel);
    const AnalogChannel &Channel(int input) const;
    // From now on every measurement of the input (its value or its raw reading) first applies
    // the signal's next sample as the channel's source.
    void SetSignal(int input, const AnalogSignal &signal);
    // A constant value applied to the input from now on, in place of any signal.
    void SetSource(int input, double value);
    // Whether the input measures current in its range: its value is in milliamperes.
    bool MeasuresCurrent(int input) const;
    std::int32_t RawReading(int input) const;
    // Input levels before the negation mask: constant, or changing by a script from now on.
    void SetDigitalInputs(std::uint32_t levels);
    void SetInputScript(InputScript script);
    std::uint32_t DigitalInputLevels() const;
    // Output levels after the negation mask.
    std::uint32_t DigitalOutputs() const;
    std::uint32_t StatusRegister() const { return statusRegister_; }
    void RaiseStatusBits(std::uint32_t bits) { statusRegister_ |= bits; }
    // Raises the bits again every period from now on.
    void AddStatusRaise(const PeriodicBits &bits);
    // Four characters; shorter text is padded with blanks.
    void SetVersion(std::string_view version);
    // A write to this byte stores a value different from the one sent (a worn cell).
    void AddFaultyCell(std::uint8_t block, std::uint8_t address);
    // Once a byte of the input's calibration records is written, its converter takes this gain
    // and offset error: an input that drifts right after its calibration, so that the check
    // afterwards fails.
    void AddDriftAfterCalibration(int input, double gainError, double offsetCounts);
    void SetMemoryReplies(MemoryReplies replies) { memoryReplies_ = replies; }
    // Whether the line speed is the one its configuration holds; at any other a real module
    // hears only garbage and stays silent.
    bool HearsAt(unsigned baud) const;

    const ConfigMemory &Memory() const { return memory_; }
    // True once after any write to memory.
    bool TakeMemoryChanged() { return std::exchange(memoryChanged_, false); }

private:
    ModuleAnswer ReadValue(const KvMessage &request);
    void Sample(int input);
    ModuleAnswer WriteValue(const KvMessage &request);
    ModuleAnswer ReadConfig(const KvMessage &request) const;
    ModuleAnswer WriteConfig(const KvMessage &request);
    ModuleAnswer Identify(const KvMessage &request) const;
    std::array<std::uint8_t, 4> AnalogValue(int input) const;
    std::uint8_t RangeCodeOf(int input) const;
    int InputCount() const;

    ModuleModel model_;
    ConfigMemory memory_;
    std::uint8_t busAddress_ = 0;
    std::array<AnalogChannel, 8> channels_{};
    std::array<std::optional<AnalogSignal>, 8> signals_{};
    InputScript inputScript_;
    SimClock::time_point inputStart_ = SimClock::now();
    std::vector<RecurringBits> statusRaises_;
    std::uint32_t writtenOutputs_ = 0;
    std::uint32_t statusRegister_ = 0;
    std::string version_ = "1.05";
    std::set<std::pair<std::uint8_t, std::uint8_t>> faultyCells_;
    std::array<std::optional<std::pair<double, double>>, 8> drifts_{}; // gain, offset
    bool memoryChanged_ = false;
    MemoryReplies memoryReplies_ = MemoryReplies::RepeatAddress;
};

} // namespace kvsim
