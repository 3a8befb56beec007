/*
 * Translates a module's refusal into the code each protocol puts on the wire, folding reasons
 * without a code of their own into a general one.
 */
#include "sim/RefusalEncoding.h"

#include "drivers/protocol/ModbusRtuFrame.h"

namespace kvsim {

Vexlink2::RefusalReason Vexlink2ReasonOf(Refusal refusal)
{
    // NoSuchMemory becomes InvalidParameter here, while Modbus tells it apart.
    return refusal == Refusal::UnknownCommand ? Vexlink2::RefusalReason::UnknownCommand
                                              : Vexlink2::RefusalReason::InvalidParameter;
}

std::uint8_t ModbusExceptionOf(Refusal refusal)
{
    switch (refusal) {
    case Refusal::UnknownCommand:
        return ModbusRtu::IllegalFunction;
    case Refusal::NoSuchMemory:
        return ModbusRtu::IllegalDataAddress;
    default:
        return ModbusRtu::IllegalDataValue;
    }
}

} // namespace kvsim
