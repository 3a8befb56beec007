#pragma once

#include "drivers/protocol/Vexlink2Frame.h"
#include "sim/SimulatedModule.h"

#include <cstdint>

namespace kvsim {

// How a refusal is told on the wire: the reason of a Vexlink-2 refusal frame, or a Modbus
// exception code. Not for Refusal::None.
Vexlink2::RefusalReason Vexlink2ReasonOf(Refusal refusal);
std::uint8_t ModbusExceptionOf(Refusal refusal);

} // namespace kvsim
