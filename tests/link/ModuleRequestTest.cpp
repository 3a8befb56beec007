/*
 * Checks one request to a module at two levels. ModuleRequest builds the entries for the driver,
 * sends them and turns the answer into status, four data bytes and a one-byte error code; LinkSend
 * below it returns the driver's result, error and reply entries in full. The tests queue an answer
 * in the fake driver, run the request on an open link, then compare what was sent and which
 * outputs changed.
 */
#include "link/ModuleRequest.h"
#include "link/ModuleCatalogue.h"
#include "tests/link/FakeLinkFixture.h"

#include <vector>

namespace {

using FakeDriver::CallsOf;
using FakeDriver::Reply;

// The in/out bytes of one ModuleRequest, preset to what a caller sends.
struct Exchange {
    std::uint8_t Status = 0, D1 = 0, D2 = 0, D3 = 0, D4 = 0;
    // Preset to a value that is none of the codes expected here, so an untouched error code can be
    // told from a written one.
    std::uint8_t ErrorCode = 0xEE;
    TReplyBuffer ReplyBuffer{};

    void Run(std::uint8_t kind, std::int32_t handle, std::uint8_t address, std::uint8_t command,
             std::uint8_t parameter)
    {
        ModuleRequest(kind, handle, address, command, parameter, Status, D1, D2, D3, D4, ErrorCode,
                      ReplyBuffer);
    }
    // Widened to int so that a mismatch is printed as numbers.
    std::vector<int> Bytes() const { return {Status, D1, D2, D3, D4}; }
};

class ModuleRequestTest : public FakeLinkFixture {};

TEST_F(ModuleRequestTest, BuildsTheGeneralAndTheModbusForm)
{
    // The general form holds address, command, parameter, status and D1 to D4. The Modbus form
    // puts four entries in front, the address first and last an 8 that equals the number of
    // entries after it, and then repeats the general form unchanged.
    const std::pair<std::uint8_t, std::vector<std::int32_t>> cases[] = {
        {ikComPort, {1, 102, 0, 0, 5, 5, 0, 0}},
        {ikModbusCom, {1, 69, 0, 8, 1, 102, 0, 0, 5, 5, 0, 0}},
    };
    for (const auto &[kind, expected] : cases) {
        ASSERT_EQ(OpenKind(kind), 0);
        Exchange exchange;
        exchange.D1 = exchange.D2 = 5;
        exchange.Run(kind, Handle, 1, Command::ReadConfigByte, MemoryBlock::Settings);
        const auto sends = CallsOf("Send");
        ASSERT_EQ(sends.size(), 1u);
        EXPECT_EQ(sends[0].Request, expected) << int(kind);
        EXPECT_EQ(sends[0].Args[0], Handle);
        // The Modbus driver is also told how many entries the request has.
        if (kind == ikModbusCom) {
            EXPECT_EQ(sends[0].Args[1], KV_MODBUS_REQUEST_ENTRIES);
        }
        LinkClose(kind, Handle);
    }
}

TEST_F(ModuleRequestTest, GoodReplyFillsStatusAndData)
{
    for (std::uint8_t kind : {ikComPort, ikModbusCom}) {
        ASSERT_EQ(OpenKind(kind), 0);
        // The same answer through either form must look the same to the caller.
        FakeDriver::QueueReply(Reply{.Status = 3, .Data = {10, 20, 30, 40}});
        Exchange exchange;
        exchange.Run(kind, Handle, 1, Command::ReadValue, 0);
        EXPECT_EQ(exchange.ErrorCode, 0) << int(kind);
        EXPECT_EQ(exchange.Bytes(), (std::vector<int>{3, 10, 20, 30, 40})) << int(kind);
        LinkClose(kind, Handle);
    }
}

// A driver answer and the one-byte code the caller must see for it.
struct FailureCase {
    std::uint8_t Kind;
    Reply Answer;
    std::uint8_t ExpectedCode;
};

TEST_F(ModuleRequestTest, FailureZeroesTheReplyAndReportsTheLowByte)
{
    // The error output comes first, cut to its low byte: 0x123 gives 0x23. If it is zero, a
    // nonzero result is reported instead, here 10. With 0x100 the low byte would be 0, so 255
    // takes its place.
    const FailureCase cases[] = {
        {ikComPort, {.Result = 0, .Error = 0x123, .Status = 3, .Data = {1, 2, 3, 4}}, 0x23},
        {ikComPort, {.Result = 10, .Error = 0, .Status = 3, .Data = {1, 2, 3, 4}}, 10},
        {ikModbusCom, {.Result = 0, .Error = 7, .Status = 3, .Data = {1, 2, 3, 4}}, 7},
        {ikModbusCom, {.Result = 10, .Error = 0, .Status = 3, .Data = {1, 2, 3, 4}}, 10},
        // A failure whose code has no low byte must not read as success.
        {ikComPort, {.Result = 0, .Error = 0x100, .Status = 3, .Data = {1, 2, 3, 4}}, 255},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(OpenKind(c.Kind), 0);
        FakeDriver::QueueReply(c.Answer);
        Exchange exchange;
        // Nonzero presets show that a failure clears the bytes, although the driver did send data.
        exchange.Status = exchange.D1 = exchange.D4 = 9;
        exchange.Run(c.Kind, Handle, 1, Command::ReadValue, 0);
        EXPECT_EQ(exchange.ErrorCode, c.ExpectedCode) << int(c.Kind);
        EXPECT_EQ(exchange.Bytes(), (std::vector<int>{0, 0, 0, 0, 0})) << int(c.Kind);
        LinkClose(c.Kind, Handle);
    }
}

TEST_F(ModuleRequestTest, HandleZeroSendsAndWritesNothing)
{
    // The link is open, so the only reason for sending nothing is the zero handle. The caller's
    // bytes, error code and buffer all keep their presets, which means that the error code alone
    // does not tell whether a request was made.
    ASSERT_EQ(OpenKind(ikComPort), 0);
    Exchange exchange;
    exchange.Status = 1;
    exchange.D1 = 2;
    exchange.D4 = 5;
    exchange.ReplyBuffer.fill(-1);
    exchange.Run(ikComPort, 0, 1, Command::Identify, 0);
    EXPECT_TRUE(CallsOf("Send").empty());
    EXPECT_EQ(exchange.Bytes(), (std::vector<int>{1, 2, 0, 0, 5}));
    EXPECT_EQ(exchange.ErrorCode, 0xEE);
    EXPECT_EQ(exchange.ReplyBuffer[0], -1);
}

TEST_F(ModuleRequestTest, UnboundLinkReportsNotBound)
{
    Exchange exchange;
    exchange.D3 = 4;
    // Unlike handle 0, a nonzero handle without a library counts as a failure: the bytes are
    // cleared and the code is written.
    exchange.Run(ikComPort, 1, 1, Command::ReadValue, 0);
    EXPECT_EQ(exchange.ErrorCode, LinkNotBound);
    EXPECT_EQ(exchange.Bytes(), (std::vector<int>{0, 0, 0, 0, 0}));
}

class ModbusSendTest : public FakeLinkFixture {
protected:
    void SetUp() override
    {
        FakeLinkFixture::SetUp();
        ASSERT_EQ(OpenKind(ikModbusCom), 0);
        // Marks the entries so that those not written by the copy can be found.
        Received.fill(-1);
    }

    std::int32_t Send(const FakeDriver::Reply &answer)
    {
        FakeDriver::QueueReply(answer);
        // The answer is scripted, so the contents do not matter here, only that the array has the
        // full Modbus length.
        const std::int32_t request[KV_MODBUS_REQUEST_ENTRIES] = {1, 69, 0, 8, 1, 0, 0, 0, 0, 0, 0, 0};
        return LinkSend(ikModbusCom, Handle, request, Received, Status, Error);
    }

    TReplyBuffer Received;
    std::int32_t Status = -1;
    std::int32_t Error = -1;
};

TEST_F(ModbusSendTest, CopiesTheByteCountOfDataEntries)
{
    // Five entries are copied: the four data bytes and one filler of the fake, while the sixth
    // keeps its -1. At this level the status is not cut to a byte, so 0x1FF passes whole.
    EXPECT_EQ(Send({.Status = 0x1FF, .Data = {10, 20, 30, 40}, .ModbusByteCount = 5}), 0);
    EXPECT_EQ(Status, 0x1FF);
    EXPECT_EQ(Error, 0);
    EXPECT_EQ(std::vector<std::int32_t>(Received.begin(), Received.begin() + 6),
              (std::vector<std::int32_t>{10, 20, 30, 40, FakeDriver::FirstModbusFillerEntry, -1}));
}

TEST_F(ModbusSendTest, ByteCountBeyondTheWorkArrayIsClamped)
{
    // The fake's filler entries hold their own position, which is 8 more than the place they are
    // copied to: entry 4 holds 12. The last one, 1023, therefore lands in entry 1015, and the
    // count of 2000 is cut to 1016 entries.
    EXPECT_EQ(Send({.Data = {10, 20, 30, 40}, .ModbusByteCount = 2000}), 0);
    EXPECT_EQ(Received[4], 12);
    EXPECT_EQ(Received[1015], 1023) << "last entry of the work array";
    EXPECT_EQ(Received[1016], -1);
    EXPECT_EQ(Received[1023], -1);
}

TEST_F(ModbusSendTest, DriverErrorLeavesTheReplyAlone)
{
    // With an error output the driver's status 3 is not passed on either; the caller gets 0.
    EXPECT_EQ(Send({.Result = 4, .Error = 6, .Status = 3, .Data = {10, 20, 30, 40}}), 4);
    EXPECT_EQ(Status, 0);
    EXPECT_EQ(Error, 6);
    EXPECT_EQ(Received[0], -1);
}

TEST_F(ModbusSendTest, ResultWithoutErrorOutputStillCopiesTheReply)
{
    // Whether the reply is copied depends on the error output, not on the result. ModuleRequest
    // still treats the same answer as a failure with code 10.
    EXPECT_EQ(Send({.Result = 10, .Error = 0, .Status = 3, .Data = {10, 20, 30, 40}}), 10);
    EXPECT_EQ(Status, 3);
    EXPECT_EQ(Error, 0);
    EXPECT_EQ(Received[3], 40);
}

} // namespace
