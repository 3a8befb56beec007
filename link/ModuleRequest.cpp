#include "link/ModuleRequest.h"

#include "core/InterfaceKinds.h"
#include "link/LinkErrorString.h"
#include "link/LinkJournal.h"

#include <array>
#include <chrono>

namespace {

constexpr std::int32_t ModbusUserFunction = 69;
constexpr std::int32_t ModbusRequestByteCount = 8;
// Reported for a failure whose code has no low byte, so that it never reads as success; its
// text is that of an unknown code.
constexpr std::uint8_t UnrepresentableError = 255;

// A request as the driver of the kind takes it; Modbus puts its slave, function and byte count first.
using TDriverRequest = std::array<std::int32_t, 12>;

TDriverRequest BuildRequest(std::uint8_t kind, std::uint8_t address, std::uint8_t command, std::uint8_t parameter,
                            std::uint8_t status, std::uint8_t d1, std::uint8_t d2, std::uint8_t d3, std::uint8_t d4)
{
    TDriverRequest request{};
    auto next = request.begin();
    if (UsesModbusFraming(kind)) {
        // The byte count goes as two entries, high part first: 8 gives 0 and 8.
        for (const std::int32_t entry :
             {std::int32_t{address}, ModbusUserFunction, ModbusRequestByteCount / 256, ModbusRequestByteCount % 256})
            *next++ = entry;
    }
    // Without the Modbus prefix these land in entries 0..7 and the last four stay 0; with it they
    // land in 4..11 and fill the array.
    for (const std::uint8_t entry : {address, command, parameter, status, d1, d2, d3, d4})
        *next++ = entry;
    return request;
}

} // namespace

void ModuleRequest(std::uint8_t kind, std::int32_t handle, std::uint8_t address, std::uint8_t command,
                   std::uint8_t parameter, std::uint8_t &status, std::uint8_t &d1, std::uint8_t &d2,
                   std::uint8_t &d3, std::uint8_t &d4, std::uint8_t &errorCode, TReplyBuffer &reply)
{
    if (handle == 0)
        return;
    const TDriverRequest request =
        BuildRequest(kind, address, command, parameter, status, d1, d2, d3, d4);
    const std::array<std::uint8_t, 8> message{address, command, parameter, status, d1, d2, d3, d4};
    std::int32_t replyStatus = 0;
    std::int32_t error = 0;
    const auto sent = std::chrono::system_clock::now();
    const auto started = std::chrono::steady_clock::now();
    const std::int32_t result = LinkSend(kind, handle, request.data(), reply, replyStatus, error);
    const auto replyTime =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    if (result != 0)
        error = result;
    const bool good = error == 0;
    errorCode = static_cast<std::uint8_t>(error & 0xFF);
    if (!good && errorCode == 0)
        errorCode = UnrepresentableError;
    status = good ? static_cast<std::uint8_t>(replyStatus & 0xFF) : 0;
    d1 = good ? static_cast<std::uint8_t>(reply[0] & 0xFF) : 0;
    d2 = good ? static_cast<std::uint8_t>(reply[1] & 0xFF) : 0;
    d3 = good ? static_cast<std::uint8_t>(reply[2] & 0xFF) : 0;
    d4 = good ? static_cast<std::uint8_t>(reply[3] & 0xFF) : 0;
    // The text now, from the driver that gave the code: the link may be closed when it is shown.
    JournalExchange(kind, handle, message, errorCode, status, {d1, d2, d3, d4}, sent, replyTime,
                    good ? std::string() : LinkErrorString(kind, errorCode));
}
