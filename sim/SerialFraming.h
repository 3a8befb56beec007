#pragma once

#include "drivers/protocol/KvMessage.h"
#include "sim/SimulatedModule.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kvsim {

// A request taken off the wire: the module message, or for a frame that the module cannot even
// read as one (a Modbus byte count other than eight) the exception code to answer with; and the
// Vexlink-2 sequence number, which the answer carries back.
struct SerialRequest {
    KvMessage Message;
    std::uint8_t Exception = 0;
    std::uint8_t Sequence = 0;
};

// The module's side of one serial framing.
class SerialFraming {
public:
    virtual ~SerialFraming() = default;
    // Appends received bytes; returns the requests they complete, a list that lasts until the
    // next Feed. Noise and frames with a bad checksum are dropped, as a module on a shared line
    // must.
    virtual const std::vector<SerialRequest> &Feed(std::span<const std::uint8_t> bytes) = 0;
    // Drops a partial frame, after the line has been silent too long for it to be completed.
    virtual void Reset() = 0;
    virtual std::vector<std::uint8_t> EncodeAnswer(const SerialRequest &request,
                                                   const ModuleAnswer &answer) const = 0;
    // Empty where the framing has no such answer.
    virtual std::vector<std::uint8_t> EncodeException(std::uint8_t address, std::uint8_t exception) const = 0;
    // Bytes of a request frame on the wire, for the wire-time emulation.
    virtual std::size_t RequestSize() const = 0;
};

std::unique_ptr<SerialFraming> MakeVexlink2Framing();
std::unique_ptr<SerialFraming> MakeModbusFraming();

} // namespace kvsim
