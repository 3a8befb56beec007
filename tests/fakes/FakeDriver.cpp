// One source for every fake driver library. The build picks the export prefix (KV_FAKE_PREFIX),
// the Init form (KV_FAKE_INIT_VALUE, KV_FAKE_INIT_PLAIN or KV_FAKE_INIT_BLOCK), the Modbus forms
// of SetConfig and Send (KV_FAKE_MODBUS) and whether Init block entry 0 is the address of a text
// (KV_FAKE_INIT_TEXT_IN_ENTRY0). A variant without one entry point is linked from the same object
// with that entry hidden (tests/fakes/CMakeLists.txt).
// Everything is recorded in, and scripted by, the shared FakeDriverState.

#include "abi/DriverAbi.h"
#include "tests/fakes/FakeDriverState.h"

#include <algorithm>
#include <cstdint>

// The extra macro level makes the preprocessor expand KV_FAKE_PREFIX before ## joins the tokens.
// With the prefix KCOM310, Init becomes KCOM310_Init; a direct join would give
// KV_FAKE_PREFIX_Init.
#define KV_FAKE_JOIN_EXPANDED(prefix, entry) prefix##_##entry
#define KV_FAKE_JOIN(prefix, entry) KV_FAKE_JOIN_EXPANDED(prefix, entry)
// C linkage keeps the exported name unmangled, and default visibility keeps it in the library's
// dynamic symbol table, so it can be looked up by name at run time.
#define KV_FAKE_EXPORT(entry)                                                                                \
    extern "C" __attribute__((visibility("default"))) std::int32_t KV_FAKE_JOIN(KV_FAKE_PREFIX, entry)
// Two levels again, so that the value of the prefix is quoted and not the macro's name.
#define KV_FAKE_TEXT_EXPANDED(token) #token
#define KV_FAKE_TEXT(token) KV_FAKE_TEXT_EXPANDED(token)

namespace {

constexpr int ErrorTextEntries = 100;

// Adds this variant's prefix to the call, which lets a test tell apart the libraries that share
// one log.
void Record(const char *entry, std::vector<std::int64_t> args, std::vector<std::int32_t> request = {},
            std::string initText = {})
{
    FakeDriver::Record(
        {KV_FAKE_TEXT(KV_FAKE_PREFIX), entry, std::move(args), std::move(request), std::move(initText)});
}

// The handle is stored only when the scripted result is 0; after a failing Init the caller's
// variable keeps its old value.
[[maybe_unused]] std::int32_t IssueHandle(std::int32_t *handle)
{
    const std::int32_t result = FakeDriver::InitResult();
    if (result == 0 && handle != nullptr)
        *handle = FakeDriver::IssuedHandle();
    return result;
}

// Keeps the low byte of each of eight entries, so 0x1FF becomes 0xFF and -1 becomes 255. The
// caller must supply at least eight entries.
[[maybe_unused]] std::array<std::uint8_t, 8> RequestBytes(const std::int32_t *firstEntry)
{
    std::array<std::uint8_t, 8> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(firstEntry[i] & 0xFF);
    return bytes;
}

} // namespace

KV_FAKE_EXPORT(Version)(void)
{
    Record("Version", {});
    return 310;
}

#if defined(KV_FAKE_INIT_VALUE)
KV_FAKE_EXPORT(Init)(std::int32_t *handle, std::int32_t entry0)
{
    Record("Init", {handle != nullptr, entry0});
    return IssueHandle(handle);
}
#elif defined(KV_FAKE_INIT_PLAIN)
KV_FAKE_EXPORT(Init)(std::int32_t *handle)
{
    Record("Init", {handle != nullptr});
    return IssueHandle(handle);
}
#elif defined(KV_FAKE_INIT_BLOCK)
KV_FAKE_EXPORT(Init)(std::int32_t *handle, const KvInitEntry *block)
{
    // The first argument only tells whether a handle pointer came in; the block entries follow it,
    // or nothing when the block is null.
    std::vector<std::int64_t> args{handle != nullptr};
    std::string initText;
    if (block != nullptr) {
        args.insert(args.end(), block, block + KV_INIT_BLOCK_ENTRIES);
#ifdef KV_FAKE_INIT_TEXT_IN_ENTRY0
        // Reading the IP text proves that the address in entry 0 is usable.
        if (block[0] != 0)
            initText = reinterpret_cast<const char *>(static_cast<std::intptr_t>(block[0]));
#endif
    }
    Record("Init", std::move(args), {}, std::move(initText));
    return IssueHandle(handle);
}
#else
#error "The build must choose an Init form"
#endif

#ifdef KV_FAKE_MODBUS
KV_FAKE_EXPORT(SetConfig)
(std::int32_t handle, std::int32_t baud, std::int32_t timeoutMs, std::int32_t mode, std::int32_t parity)
{
    Record("SetConfig", {handle, baud, timeoutMs, mode, parity});
    return FakeDriver::SetConfigResult();
}
#else
KV_FAKE_EXPORT(SetConfig)(std::int32_t handle, std::int32_t baud, std::int32_t timeoutMs, std::int32_t mode)
{
    Record("SetConfig", {handle, baud, timeoutMs, mode});
    return FakeDriver::SetConfigResult();
}
#endif

// Logs the handle and leaves the three output variables untouched.
KV_FAKE_EXPORT(GetConfig)(std::int32_t handle, std::int32_t *, std::int32_t *, std::int32_t *)
{
    Record("GetConfig", {handle});
    return 0;
}

#ifdef KV_FAKE_MODBUS
KV_FAKE_EXPORT(Send)
(std::int32_t handle, const std::int32_t *request, std::int32_t count, std::int32_t *reply, std::int32_t *,
 std::int32_t *error)
{
    // Limits only the copy for the log. The count is logged as passed, so a count of -1 shows up
    // as -1 beside an empty request.
    const std::int32_t recorded = std::clamp(count, 0, KV_MODBUS_REQUEST_ENTRIES);
    Record("Send", {handle, count}, std::vector<std::int32_t>(request, request + recorded));
    // The eight module bytes follow four leading entries, so a responder sees the same layout as
    // in the plain form.
    const auto bytes = RequestBytes(request + 4);
    const FakeDriver::Reply answer = FakeDriver::NextReply(bytes);
    // The reply head repeats the address and carries the byte count as high and low part: 8 gives
    // 0 and 8, 300 gives 1 and 44. Status lands in entry 7 and the data in entries 8 to 11.
    const std::int32_t head[FakeDriver::FirstModbusFillerEntry] = {bytes[0],
                                                                   69,
                                                                   answer.ModbusByteCount / 256,
                                                                   answer.ModbusByteCount % 256,
                                                                   bytes[0],
                                                                   bytes[1],
                                                                   bytes[2],
                                                                   answer.Status,
                                                                   answer.Data[0],
                                                                   answer.Data[1],
                                                                   answer.Data[2],
                                                                   answer.Data[3]};
    std::copy(std::begin(head), std::end(head), reply);
    // Fills the rest of the work array, so the caller's reply buffer must have room for
    // KV_REPLY_BUFFER_ENTRIES entries.
    for (std::int32_t i = FakeDriver::FirstModbusFillerEntry; i < KV_REPLY_BUFFER_ENTRIES; ++i)
        reply[i] = i;
    *error = answer.Error;
    return answer.Result;
}
#else
KV_FAKE_EXPORT(Send)
(std::int32_t handle, const std::int32_t *request, std::int32_t *reply, std::int32_t *status,
 std::int32_t *error)
{
    Record("Send", {handle}, std::vector<std::int32_t>(request, request + KV_REQUEST_ENTRIES));
    const FakeDriver::Reply answer = FakeDriver::NextReply(RequestBytes(request));
    // Writes four data entries even when the scripted reply reports an error.
    std::copy(answer.Data.begin(), answer.Data.end(), reply);
    *status = answer.Status;
    *error = answer.Error;
    return answer.Result;
}
#endif

// The handle's value is logged before it is cleared, and it is cleared even if the scripted result
// reports a failure. A null pointer is logged as 0.
KV_FAKE_EXPORT(Done)(std::int32_t *handle)
{
    Record("Done", {handle != nullptr ? *handle : 0});
    if (handle != nullptr)
        *handle = 0;
    return FakeDriver::DoneResult();
}

KV_FAKE_EXPORT(Error)(std::int32_t code, std::int32_t *text)
{
    Record("Error", {code});
    const std::string bytes = FakeDriver::ErrorTextCp1250(code);
    // Leaves room for a terminating zero: a text of 150 bytes is cut to 99, and the fill below
    // keeps the last entry 0.
    const auto length = std::min<std::size_t>(bytes.size(), ErrorTextEntries - 1);
    std::fill(text, text + ErrorTextEntries, 0);
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<unsigned char>(bytes[i]);
    return 0;
}
