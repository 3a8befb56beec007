/*
 * Translates module refusals to the codes of both wires, and wire codes back to driver codes,
 * through one table. The outgoing functions look up a row by refusal, the incoming ones by the
 * wire's value. Both directions fall back to a module failure when nothing fits.
 */
#include "drivers/protocol/RefusalOnWire.h"

#include "abi/DriverCode.h"
#include "drivers/protocol/ModbusRtuFrame.h"

#include <algorithm>
#include <iterator>

namespace {

struct RefusalOnWire {
    ModuleRefusal Refusal;
    Vexlink2::RefusalReason Reason;
    std::uint8_t ModbusException;
    std::int32_t Code;
};

// Read from the top: where two refusals share a reason, the first gives the driver code.
// Vexlink-2 has no reason for a busy module.
constexpr RefusalOnWire Refusals[] = {
    {ModuleRefusal::UnknownCommand, Vexlink2::RefusalReason::UnknownCommand, ModbusRtu::IllegalFunction,
     DriverCode::UnknownCommand},
    {ModuleRefusal::InvalidParameter, Vexlink2::RefusalReason::InvalidParameter, ModbusRtu::IllegalDataValue,
     DriverCode::ParameterRefused},
    {ModuleRefusal::NoSuchMemory, Vexlink2::RefusalReason::InvalidParameter, ModbusRtu::IllegalDataAddress,
     DriverCode::ParameterRefused},
    {ModuleRefusal::Failure, Vexlink2::RefusalReason::Failure, ModbusRtu::DeviceFailure,
     DriverCode::ModuleFailure},
    {ModuleRefusal::Busy, Vexlink2::RefusalReason::Failure, ModbusRtu::DeviceBusy, DriverCode::ModuleBusy},
};

// Returns the first matching row, which makes the order of the table part of the result, or null
// if there is none.
template <typename Matches> const RefusalOnWire *Find(Matches matches)
{
    const auto found = std::find_if(std::begin(Refusals), std::end(Refusals), matches);
    return found == std::end(Refusals) ? nullptr : found;
}

const RefusalOnWire &Row(ModuleRefusal refusal)
{
    const RefusalOnWire *row = Find([&](const RefusalOnWire &r) { return r.Refusal == refusal; });
    // The second lookup is dereferenced unchecked, so the table must keep its Failure row. None
    // has no row and would come out as Failure.
    return row ? *row : *Find([](const RefusalOnWire &r) { return r.Refusal == ModuleRefusal::Failure; });
}

} // namespace

Vexlink2::RefusalReason Vexlink2ReasonOf(ModuleRefusal refusal)
{
    return Row(refusal).Reason;
}

std::uint8_t ModbusExceptionOf(ModuleRefusal refusal)
{
    return Row(refusal).ModbusException;
}

// Reason 3 stands in both the Failure and the Busy row; Failure comes first, so the result is
// ModuleFailure.
std::int32_t RefusalReasonCode(std::uint8_t reason)
{
    const RefusalOnWire *row =
        Find([&](const RefusalOnWire &r) { return static_cast<std::uint8_t>(r.Reason) == reason; });
    return row ? row->Code : DriverCode::ModuleFailure;
}

// The exceptions differ in every row, so here 6 does give ModuleBusy.
std::int32_t ModbusExceptionCode(std::uint8_t exceptionCode)
{
    const RefusalOnWire *row =
        Find([&](const RefusalOnWire &r) { return r.ModbusException == exceptionCode; });
    return row ? row->Code : DriverCode::ModuleFailure;
}
