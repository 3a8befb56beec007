/*
 * Folds the refusal numbers of two protocols into one set of driver codes, so that a caller can
 * handle a refused request alike whichever protocol carried it.
 */
#include "drivers/transport/RefusalCode.h"

#include "drivers/protocol/ModbusRtuFrame.h"
#include "drivers/protocol/Vexlink2Frame.h"
#include "drivers/transport/DriverCode.h"

std::int32_t RefusalReasonCode(std::uint8_t reason)
{
    switch (static_cast<Vexlink2::RefusalReason>(reason)) {
    case Vexlink2::RefusalReason::UnknownCommand:
        return DriverCode::UnknownCommand;
    case Vexlink2::RefusalReason::InvalidParameter:
        return DriverCode::ParameterRefused;
    // A reason without a case of its own ends here, so every byte yields a driver code.
    default:
        return DriverCode::ModuleFailure;
    }
}

std::int32_t ModbusExceptionCode(std::uint8_t exceptionCode)
{
    switch (exceptionCode) {
    case ModbusRtu::IllegalFunction:
        return DriverCode::UnknownCommand;
    // Both give the code that InvalidParameter gives above.
    case ModbusRtu::IllegalDataAddress:
    case ModbusRtu::IllegalDataValue:
        return DriverCode::ParameterRefused;
    case ModbusRtu::DeviceBusy:
        return DriverCode::ModuleBusy;
    default:
        return DriverCode::ModuleFailure;
    }
}
