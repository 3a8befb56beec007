#pragma once

#include <cstdint>

// The driver code of a module's refusal (Vexlink-2 refusal reason) or Modbus exception code.
std::int32_t RefusalReasonCode(std::uint8_t reason);
std::int32_t ModbusExceptionCode(std::uint8_t exceptionCode);
