/*
 * Carries out the driver library's calls on handles: opening, configuring, exchanging messages and
 * closing. Init puts an opened link into the table behind Links(), and the later calls find it
 * there by handle until Done removes it. Send and SendModbus check and pack their integer entries
 * into a KvMessage, share ExchangeWithAttempts and unpack the answer. The link's mutex guards its
 * settings and transport, so calls on one handle take turns.
 */
#include "drivers/transport/DriverEntry.h"

#include "abi/DriverCode.h"
#include "drivers/protocol/ModbusRtuFrame.h"
#include "drivers/transport/DriverText.h"
#include "drivers/transport/LinkTable.h"
#include "drivers/transport/SerialPort.h"

#include "abi/DriverAbi.h"

#include <algorithm>
#include <optional>

namespace DriverEntry {
namespace {

constexpr std::int32_t ModbusRequestByteCount = 8;

// Refuses a value outside 0 to 255 instead of cutting it: 256 would otherwise reach the module as
// 0.
std::optional<std::uint8_t> ByteOf(std::int32_t entry)
{
    if (entry < 0 || entry > 0xFF)
        return std::nullopt;
    return static_cast<std::uint8_t>(entry);
}

// The message of eight request entries, each a byte value.
std::optional<KvMessage> MessageOf(const std::int32_t *entries)
{
    std::uint8_t bytes[KvMessageSize];
    for (std::size_t i = 0; i < KvMessageSize; ++i) {
        const auto byte = ByteOf(entries[i]);
        if (!byte)
            return std::nullopt;
        bytes[i] = *byte;
    }
    return FromBytes(bytes);
}

std::int32_t ExchangeWithAttempts(std::int32_t handle, const KvMessage &request, KvMessage &reply)
{
    const auto link = Links().Find(handle);
    if (!link)
        return DriverCode::InvalidHandle;
    // Held over all attempts, so no other exchange or change of settings can come between a
    // request and its repeat.
    std::lock_guard lock(link->Mutex);
    // Stands only if the loop makes no attempt; otherwise the last attempt's code is returned.
    std::int32_t code = DriverCode::Timeout;
    for (std::int32_t attempt = 0; attempt < link->Settings.Attempts; ++attempt) {
        code = link->Transport->Exchange(request, reply);
        // Ends the loop on success as well as on a fault that a repeat would not cure.
        if (!IsRetryable(code))
            break;
    }
    return code;
}

} // namespace

// The handle is zeroed before anything is opened, so an opening that fails leaves 0 there. When
// open returns Ok it must have set link, which is used at once without a null check.
std::int32_t Init(std::int32_t *handle, const LinkOpener &open)
{
    if (handle == nullptr)
        return DriverCode::InvalidParameter;
    *handle = 0;
    std::unique_ptr<Link> link;
    std::int32_t opened = DriverCode::DeviceNotOpenable;
    try {
        opened = open(link);
    } catch (...) {
        // No exception may cross the C interface; opening only throws when memory runs out.
        return DriverCode::DeviceNotOpenable;
    }
    if (opened != DriverCode::Ok)
        return opened;
    // Default settings are applied before the link enters the table, so no caller can find it
    // unconfigured.
    if (const std::int32_t code = link->Configure(LinkSettings{}); code != DriverCode::Ok)
        return code;
    return Links().Add(std::move(link), *handle);
}

std::int32_t SetConfig(std::int32_t handle, std::int32_t baud, std::int32_t timeoutMs, std::int32_t mode,
                       std::int32_t parity)
{
    const auto link = Links().Find(handle);
    if (!link)
        return DriverCode::InvalidHandle;
    if (!IsSupportedSpeed(baud))
        return DriverCode::UnsupportedSpeed;
    // The mode is the number of attempts. Its lower bound of 1 makes sure that an exchange is
    // tried at least once.
    if (timeoutMs < 1 || timeoutMs > MaxTimeoutMs || mode < 1 || mode > MaxAttempts || parity < 0 ||
        parity > 2)
        return DriverCode::InvalidParameter;

    const LinkSettings settings{baud, timeoutMs, mode, parity};
    std::lock_guard lock(link->Mutex);
    const std::int32_t code = link->Transport->Configure(settings);
    // Stored only once the transport has accepted them, so after a failure GetConfig and the
    // attempt count still follow the previous settings.
    if (code == DriverCode::Ok)
        link->Settings = settings;
    return code;
}

std::int32_t GetConfig(std::int32_t handle, std::int32_t *baud, std::int32_t *timeoutMs, std::int32_t *mode)
{
    if (baud == nullptr || timeoutMs == nullptr || mode == nullptr)
        return DriverCode::InvalidParameter;
    const auto link = Links().Find(handle);
    if (!link)
        return DriverCode::InvalidHandle;
    std::lock_guard lock(link->Mutex);
    *baud = link->Settings.Baud;
    *timeoutMs = link->Settings.TimeoutMs;
    *mode = link->Settings.Attempts;
    return DriverCode::Ok;
}

std::int32_t Send(std::int32_t handle, const std::int32_t *request, std::int32_t *reply, std::int32_t *status,
                  std::int32_t *error)
{
    // Gives the code both ways, as the return value and through error, and copes with a null error
    // because the pointer check below ends here too.
    const auto finish = [&](std::int32_t code) {
        if (error != nullptr)
            *error = code;
        return code;
    };
    if (request == nullptr || reply == nullptr || status == nullptr || error == nullptr)
        return finish(DriverCode::InvalidParameter);
    *status = 0;
    // Status and the four reply entries are cleared before the request is checked, so a failed
    // call leaves zeros and not an earlier answer.
    std::fill(reply, reply + 4, 0);
    const auto message = MessageOf(request);
    if (!message)
        return finish(DriverCode::InvalidParameter);

    KvMessage answer;
    const std::int32_t code = ExchangeWithAttempts(handle, *message, answer);
    if (code == DriverCode::Ok) {
        *status = answer.Status;
        std::copy(answer.Data.begin(), answer.Data.end(), reply);
    }
    return finish(code);
}

// The Modbus header in the entries is only checked and then dropped; the message goes out by the
// same exchange as in Send, whatever framing the link's transport uses. On success a header is
// built anew around the answer.
std::int32_t SendModbus(std::int32_t handle, const std::int32_t *request, std::int32_t count,
                        std::int32_t *reply, std::int32_t *unused, std::int32_t *error)
{
    const auto finish = [&](std::int32_t code) {
        if (error != nullptr)
            *error = code;
        return code;
    };
    if (request == nullptr || reply == nullptr || error == nullptr)
        return finish(DriverCode::InvalidParameter);
    // Clears the whole buffer, so reply must have room for KV_REPLY_BUFFER_ENTRIES entries even
    // though an answer fills only 12.
    std::fill(reply, reply + KV_REPLY_BUFFER_ENTRIES, 0);
    if (unused != nullptr)
        *unused = 0;
    // Checked before any request entry is read.
    if (count != KV_MODBUS_REQUEST_ENTRIES)
        return finish(DriverCode::InvalidParameter);
    // Slave, function 69 and byte count 8, then the message whose first byte is the slave again.
    const auto message = MessageOf(request + 4);
    // For slave 5 the entries begin 5, 69, 0, 8, 5. The test for a message comes first because the
    // last comparison dereferences it.
    if (!message || request[1] != ModbusRtu::FunctionCode || request[2] != 0 ||
        request[3] != ModbusRequestByteCount || request[0] != message->Address)
        return finish(DriverCode::InvalidParameter);

    KvMessage answer;
    const std::int32_t code = ExchangeWithAttempts(handle, *message, answer);
    if (code == DriverCode::Ok) {
        const auto bytes = ToBytes(answer);
        reply[0] = answer.Address;
        reply[1] = ModbusRtu::FunctionCode;
        reply[2] = 0;
        reply[3] = ModbusRequestByteCount;
        std::copy(bytes.begin(), bytes.end(), reply + 4);
        // This output is optional, unlike reply and error; the status also stands in reply[7].
        if (unused != nullptr)
            *unused = answer.Status;
    }
    return finish(code);
}

std::int32_t Done(std::int32_t *handle)
{
    if (handle == nullptr)
        return DriverCode::InvalidParameter;
    // If the handle is unknown, the caller's variable keeps its value; it is zeroed only after a
    // removal.
    if (!Links().Remove(*handle))
        return DriverCode::InvalidHandle;
    *handle = 0;
    return DriverCode::Ok;
}

std::int32_t Error(std::int32_t code, std::int32_t *text)
{
    if (text == nullptr)
        return DriverCode::InvalidParameter;
    WriteTextBuffer(DriverCodeText(code), text);
    return DriverCode::Ok;
}

} // namespace DriverEntry
