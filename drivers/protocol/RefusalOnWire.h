#pragma once

#include "drivers/protocol/ModuleRefusal.h"
#include "drivers/protocol/Vexlink2Frame.h"

#include <cstdint>

// One table of every refusal as each wire carries it and as a driver reports it
// (docs/protocol.md): kvsim writes its refusals by it and the drivers read them by it.

// The reason of a Vexlink-2 refusal frame (the LAN converter carries the same frame) or the
// Modbus exception code. Not for None.
Vexlink2::RefusalReason Vexlink2ReasonOf(ModuleRefusal refusal);
std::uint8_t ModbusExceptionOf(ModuleRefusal refusal);

// The driver code of what the wire told; a reason or exception code of no refusal of the table
// is a failure of the module.
std::int32_t RefusalReasonCode(std::uint8_t reason);
std::int32_t ModbusExceptionCode(std::uint8_t exceptionCode);
