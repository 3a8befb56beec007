/*
 * Turns requests to one module into answers or refusals, working from its configuration memory,
 * analog channels, scripted digital inputs, written outputs and status register. Handle first
 * latches the status bits that have fallen due, then passes the request to a handler by command
 * code. An analog read moves the input's signal on, derives a raw count from the channel's source
 * and errors, and corrects it with the calibration record held in memory. Ranges, negation masks
 * and speed are looked up in memory at each use, whereas the bus address is copied out only by
 * PowerCycle. Nothing here takes a lock.
 */
#include "sim/SimulatedModule.h"

#include "sim/AnalogFrontEnd.h"
#include "sim/CalibrationApplication.h"
#include "sim/MemoryMap.h"
#include "sim/ModuleNumberEncoding.h"

namespace kvsim {

namespace {

// The module's command codes written down again from docs/protocol.md rather than taken from the
// tool's catalogue, on purpose: kvsim is an independent check of what the tool sends.
namespace Code {
constexpr std::uint8_t ReadValue = 0;
constexpr std::uint8_t WriteValue = 1;
constexpr std::uint8_t ReadStatus = 100;
constexpr std::uint8_t ClearStatus = 101;
constexpr std::uint8_t ReadConfig = 102;
constexpr std::uint8_t WriteConfig = 103;
constexpr std::uint8_t Identify = 200;
} // namespace Code

// Parameters from 16 up read the same inputs as those from 0 up, but give the raw count before
// calibration.
constexpr std::uint8_t FirstRawParameter = 16;
constexpr std::uint8_t DigitalParameter = 64;
constexpr std::uint8_t CurrentRangeCode = 4;
constexpr int KnownRangeCodes = 5;
constexpr std::size_t TypeNameWidth = 8;
constexpr std::size_t IdentityPartWidth = 4;

std::array<std::uint8_t, 4> WordBytes(std::uint32_t word)
{
    // Least significant byte first: 0x12345678 goes out as 78 56 34 12.
    return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
}

std::uint32_t WordOf(const std::array<std::uint8_t, 4> &bytes)
{
    // The top byte is widened to unsigned before its shift; as a promoted int, a value of 0x80 or
    // more would be shifted into the sign bit.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

ModuleAnswer Answer(const KvMessage &request, std::uint8_t address, std::array<std::uint8_t, 4> data = {})
{
    return {{address, request.Command, request.Parameter, 0, data}};
}

ModuleAnswer Refuse(const KvMessage &request, std::uint8_t address, Refusal refusal)
{
    return {{address, request.Command, request.Parameter, 0, {}}, refusal};
}

std::string Padded(std::string_view text, std::size_t width)
{
    // Longer text is cut and shorter text filled with spaces, so the result has exactly the given
    // width; Identify relies on this for its offsets.
    std::string result(text.substr(0, width));
    result.resize(width, ' ');
    return result;
}

// Distinct, deterministic errors per input, so that calibration has something to correct.
AnalogChannel FactoryChannel(int input, bool currentOnly)
{
    // Even inputs read high and odd ones low: input 0 gets gain 1.002 and offset +7 counts, input
    // 1 gets gain 0.996 and offset -10.
    const double sign = input % 2 == 0 ? 1.0 : -1.0;
    const double source = currentOnly ? 4.0 + 2.0 * input : 1.0 + input;
    return {source, 1.0 + sign * 0.002 * (input + 1), sign * (7.0 + 3.0 * input)};
}

} // namespace

SimulatedModule::SimulatedModule(ModuleModel model, std::uint8_t busAddress)
    : SimulatedModule(model, ConfigMemory(busAddress, InfoOf(model).CurrentOnly))
{
}

SimulatedModule::SimulatedModule(ModuleModel model, const ConfigMemory &memory)
    : model_(model), memory_(memory)
{
    for (int input = 0; input < static_cast<int>(channels_.size()); ++input)
        channels_[input] = FactoryChannel(input, InfoOf(model).CurrentOnly);
    // Must come after memory_ is set, since the bus address and power-on outputs are taken from
    // it.
    PowerCycle();
}

ModuleAnswer SimulatedModule::Handle(const KvMessage &request)
{
    // Runs before the dispatch, so a status read reports bits due by now and a clear wipes them
    // too. A request that ends in a refusal latches them as well.
    for (RecurringBits &raise : statusRaises_)
        statusRegister_ |= raise.Due(SimClock::now());
    switch (request.Command) {
    case Code::ReadValue:
        return ReadValue(request);
    case Code::WriteValue:
        return WriteValue(request);
    case Code::ReadStatus:
        // Leaving the switch by break leads to the InvalidParameter refusal at the end.
        if (request.Parameter != 0)
            break;
        return Answer(request, busAddress_, WordBytes(statusRegister_));
    case Code::ClearStatus:
        if (request.Parameter != 0)
            break;
        statusRegister_ = 0;
        return Answer(request, busAddress_);
    case Code::ReadConfig:
        return ReadConfig(request);
    case Code::WriteConfig:
        return WriteConfig(request);
    case Code::Identify:
        return Identify(request);
    default:
        return Refuse(request, busAddress_, Refusal::UnknownCommand);
    }
    return Refuse(request, busAddress_, Refusal::InvalidParameter);
}

void SimulatedModule::PowerCycle()
{
    // A bus address written by WriteConfig takes effect only here; until then the module goes on
    // answering with the old one.
    busAddress_ = *memory_.Read(MemoryMap::SettingsBlock, MemoryMap::BusAddress);
    // Outputs are driven through the negation mask, so the word that yields the power-on
    // levels is those levels negated.
    writtenOutputs_ = memory_.DigitalMask(MemoryMap::DoutInitialOffset) ^
                      memory_.DigitalMask(MemoryMap::DoutNegationOffset);
    // Assigned rather than or-ed in, so bits latched before the power cycle are lost.
    statusRegister_ = StatusBit::PowerOn | StatusBit::Reset;
}

void SimulatedModule::SetChannel(int input, const AnalogChannel &channel)
{
    // A signal set for this input stays in force and replaces the channel's Source at the next
    // sample; SetSource is the call that ends it.
    channels_.at(input) = channel;
}

const AnalogChannel &SimulatedModule::Channel(int input) const
{
    return channels_.at(input);
}

void SimulatedModule::SetSignal(int input, const AnalogSignal &signal)
{
    signals_.at(input) = signal;
}

void SimulatedModule::SetSource(int input, double value)
{
    // The signal has to go first, or the next Sample would overwrite the fixed value.
    signals_.at(input).reset();
    channels_.at(input).Source = value;
}

bool SimulatedModule::MeasuresCurrent(int input) const
{
    return RangeOfCode(RangeCodeOf(input)).IsCurrent;
}

void SimulatedModule::Sample(int input)
{
    // Each calibrated or raw read over the bus takes one value from the signal, while RawReading
    // by itself leaves it where it is.
    if (auto &signal = signals_.at(input))
        channels_[input].Source = signal->Next();
}

std::int32_t SimulatedModule::RawReading(int input) const
{
    const AnalogChannel &channel = channels_.at(input);
    // The qualifier is needed because the member function of the same name hides the free one.
    return kvsim::RawReading(channel.Source, channel.GainError, channel.OffsetCounts,
                             RangeOfCode(RangeCodeOf(input)));
}

void SimulatedModule::SetDigitalInputs(std::uint32_t levels)
{
    SetInputScript(InputScript{{levels}});
}

void SimulatedModule::SetInputScript(InputScript script)
{
    inputScript_ = std::move(script);
    // Restarting the clock makes the new script begin at its first step, however long the previous
    // one had run.
    inputStart_ = SimClock::now();
}

std::uint32_t SimulatedModule::DigitalInputLevels() const
{
    return inputScript_.LevelsAt(SimClock::now() - inputStart_);
}

void SimulatedModule::AddStatusRaise(const PeriodicBits &bits)
{
    statusRaises_.emplace_back(bits, SimClock::now());
}

std::uint32_t SimulatedModule::DigitalOutputs() const
{
    // The mask is applied on the way out, so rewriting it in memory flips outputs without a new
    // write. With power-on levels 0011 and mask 0101, PowerCycle stores 0110, which comes out here
    // as 0011 again.
    return writtenOutputs_ ^ memory_.DigitalMask(MemoryMap::DoutNegationOffset);
}

void SimulatedModule::SetVersion(std::string_view version)
{
    version_ = Padded(version, IdentityPartWidth);
}

void SimulatedModule::AddFaultyCell(std::uint8_t block, std::uint8_t address)
{
    faultyCells_.insert({block, address});
}

void SimulatedModule::AddDriftAfterCalibration(int input, double gainError, double offsetCounts)
{
    drifts_.at(static_cast<std::size_t>(input)) = std::pair{gainError, offsetCounts};
}

ModuleAnswer SimulatedModule::ReadValue(const KvMessage &request)
{
    const int parameter = request.Parameter;
    if (parameter < InputCount()) {
        // Sampling comes before the conversion, which works from the Source stored in the channel.
        Sample(parameter);
        return Answer(request, busAddress_, AnalogValue(parameter));
    }
    if (parameter >= FirstRawParameter && parameter < FirstRawParameter + InputCount()) {
        Sample(parameter - FirstRawParameter);
        return Answer(request, busAddress_,
                      EncodeModuleNumber({RawReading(parameter - FirstRawParameter), 0}));
    }
    if (parameter == DigitalParameter) {
        const std::uint32_t reported =
            DigitalInputLevels() ^ memory_.DigitalMask(MemoryMap::DinNegationOffset);
        return Answer(request, busAddress_, WordBytes(reported));
    }
    return Refuse(request, busAddress_, Refusal::InvalidParameter);
}

ModuleAnswer SimulatedModule::WriteValue(const KvMessage &request)
{
    if (request.Parameter != DigitalParameter)
        return Refuse(request, busAddress_, Refusal::InvalidParameter);
    // Kept as received, before negation, which DigitalOutputs applies.
    writtenOutputs_ = WordOf(request.Data);
    return Answer(request, busAddress_, request.Data);
}

// The address travels twice (D1 and D2), the value twice on a write (D3 and D4); a request whose
// copies disagree was garbled and is refused rather than acted on.
ModuleAnswer SimulatedModule::ReadConfig(const KvMessage &request) const
{
    // The block is checked before the two address copies, so an absent block is refused as
    // NoSuchMemory even when the copies disagree.
    const auto value = memory_.Read(request.Parameter, request.Data[0]);
    if (!value)
        return Refuse(request, busAddress_, Refusal::NoSuchMemory);
    if (request.Data[0] != request.Data[1])
        return Refuse(request, busAddress_, Refusal::InvalidParameter);
    if (memoryReplies_ == MemoryReplies::Zeros)
        return Answer(request, busAddress_, {0, 0, *value, 0});
    return Answer(request, busAddress_, {request.Data[0], request.Data[0], *value, 0});
}

ModuleAnswer SimulatedModule::WriteConfig(const KvMessage &request)
{
    const std::uint8_t address = request.Data[0];
    if (!ConfigMemory::HasBlock(request.Parameter))
        return Refuse(request, busAddress_, Refusal::NoSuchMemory);
    if (address != request.Data[1] || request.Data[2] != request.Data[3])
        return Refuse(request, busAddress_, Refusal::InvalidParameter);
    // A faulty cell stores its value with the lowest bit flipped: 0x40 becomes 0x41. The reply
    // below carries the stored byte, not the requested one, when the reply style repeats data.
    std::uint8_t stored = request.Data[2];
    if (faultyCells_.contains({request.Parameter, address}))
        stored ^= 0x01;
    memory_.Write(request.Parameter, address, stored);
    // Set even when the byte written equals the one already there.
    memoryChanged_ = true;
    if (request.Parameter == MemoryMap::CalibrationBlockLow ||
        request.Parameter == MemoryMap::CalibrationBlockHigh) {
        // Block 31, address 130 gives 1 * 4 + 130 / 64 = input 6.
        const int input =
            (request.Parameter - MemoryMap::CalibrationBlockLow) * MemoryMap::InputsPerCalibrationBlock +
            address / MemoryMap::BytesPerInput;
        // The drift replaces the channel's errors once, at the first byte written anywhere in the
        // input's 64 bytes, not when a whole record is complete. Later writes leave the channel
        // alone until another drift is added.
        if (auto &drift = drifts_[static_cast<std::size_t>(input)]) {
            channels_[static_cast<std::size_t>(input)].GainError = drift->first;
            channels_[static_cast<std::size_t>(input)].OffsetCounts = drift->second;
            drift.reset();
        }
    }
    // Stricter than the test in ReadConfig: there only the Zeros style drops the address, here
    // every style but RepeatAddress gets an all-zero reply.
    if (memoryReplies_ != MemoryReplies::RepeatAddress)
        return Answer(request, busAddress_);
    return Answer(request, busAddress_, {address, address, stored, stored});
}

ModuleAnswer SimulatedModule::Identify(const KvMessage &request) const
{
    const std::string identity = Padded(InfoOf(model_).TypeName, TypeNameWidth) + version_;
    // Each parameter selects four characters. With a version set through SetVersion the identity
    // has 12, so 0 and 1 give the type name, 2 the version, and 3 is refused.
    const std::size_t start = request.Parameter * IdentityPartWidth;
    if (start >= identity.size())
        return Refuse(request, busAddress_, Refusal::InvalidParameter);
    std::array<std::uint8_t, 4> characters{};
    for (std::size_t i = 0; i < characters.size(); ++i)
        characters[i] = static_cast<std::uint8_t>(identity[start + i]);
    return Answer(request, busAddress_, characters);
}

std::array<std::uint8_t, 4> SimulatedModule::AnalogValue(int input) const
{
    const std::uint8_t rangeCode = RangeCodeOf(input);
    const std::int32_t raw = RawReading(input);
    std::array<std::uint8_t, MemoryMap::RecordBytesUsed> recordBytes{};
    const std::uint8_t block = MemoryMap::CalibrationBlock(input);
    // Input 5 in range 2 has its record in block 31 at 1 * 64 + 2 * 8 = 80, through address 86.
    const std::uint8_t base = MemoryMap::CalibrationAddress(input, rangeCode);
    for (std::size_t k = 0; k < recordBytes.size(); ++k)
        recordBytes[k] = *memory_.Read(block, static_cast<std::uint8_t>(base + k));
    const auto calibrated = ApplyCalibration(raw, ParseCalibrationRecord(recordBytes));
    // Without a usable calibration record the value comes from the raw count and the range alone,
    // so the channel's errors show in it.
    return EncodeModuleNumber(calibrated ? *calibrated : UncalibratedValue(raw, RangeOfCode(rangeCode)));
}

// A current-only module measures current whatever code is stored; an unknown code measures as
// the first range.
std::uint8_t SimulatedModule::RangeCodeOf(int input) const
{
    if (InfoOf(model_).CurrentOnly)
        return CurrentRangeCode;
    const std::uint8_t stored = *memory_.Read(MemoryMap::SettingsBlock, MemoryMap::FirstAinRange + input);
    // A stored 5 or 0xFF therefore counts as code 0.
    return stored < KnownRangeCodes ? stored : 0;
}

int SimulatedModule::InputCount() const
{
    return InfoOf(model_).AnalogInputs;
}

bool SimulatedModule::HearsAt(unsigned baud) const
{
    // Read from memory at each call, so a newly written speed code counts at once, without a power
    // cycle. Code 4 matches 9600 Bd; a code past the table's end matches no speed, leaving the
    // module deaf on a speed-bound bus.
    const auto code = memory_.Read(MemoryMap::SettingsBlock, MemoryMap::BaudCode).value_or(0);
    return code < std::size(MemoryMap::SpeedOfCode) && MemoryMap::SpeedOfCode[code] == baud;
}

} // namespace kvsim
