/*
 * Runs the module exchange, the verified memory write, the init blocks and the link start, with a
 * fake driver standing in for real hardware wherever a link is involved. A test queues the
 * driver's replies before the call, because each send takes the next one, then checks both the
 * result and the calls the fake recorded. Requests go out over the handle that Connect() leaves in
 * Data, so it has to come first.
 */
#include "tests/fakes/FakeModule.h"

#include "module/ConfigMemory.h"
#include "module/DriverInitBlock.h"
#include "module/LinkStartUp.h"
#include "module/ModuleExchange.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using ModuleOperationsTest = FakeLinkTest;

TEST_F(ModuleOperationsTest, RequestCarriesEveryFieldAndGivesTheReplyAsRecordAndWord)
{
    Connect();
    FakeDriver::Reply answer;
    answer.Status = 0x41;
    answer.Data = {0x01, 0x02, 0x80, 0xF0};
    FakeDriver::QueueReply(answer);

    // The sent numbers follow a different order from the arguments: address 12, then 1 and 64,
    // then the trailing 3 ahead of the four data bytes.
    const TModuleReply reply = RequestModule({ikComPort, Data.LinkHandle, 12}, 1, 64, {9, 8, 7, 6}, 3);
    EXPECT_EQ(SendRequest(0), (std::vector<std::int32_t>{12, 1, 64, 3, 9, 8, 7, 6}));
    EXPECT_EQ(reply.ErrorCode, 0);
    EXPECT_EQ(reply.Status, 0x41);
    EXPECT_EQ(reply.Word(), 0xF0800201u) << "D1 is the least significant byte";

    FakeDriver::Reply failed;
    failed.Error = 4;
    // Nonzero bytes, so that data copied from a failed reply would show up as 0x05050505 instead
    // of 0.
    failed.Data = {5, 5, 5, 5};
    FakeDriver::QueueReply(failed);
    const TModuleReply refused = RequestModule(TargetOf(Data), 0, 0, {1, 2, 3, 4}, 9);
    EXPECT_EQ(refused.ErrorCode, 4);
    EXPECT_EQ(refused.Status, 0);
    EXPECT_EQ(refused.Word(), 0u) << "a failed exchange gives no data";
}

TEST_F(ModuleOperationsTest, WithoutAHandleNothingIsSentAndTheRequestComesBack)
{
    // With handle 0 the request itself is the result: the error code stays 0 and the 7 passed last
    // comes back as the status.
    const TModuleReply reply = RequestModule({ikComPort, 0, 1}, 0, 0, {1, 2, 3, 4}, 7);
    EXPECT_TRUE(FakeDriver::CallsOf("Send").empty());
    EXPECT_EQ(reply.ErrorCode, 0);
    EXPECT_EQ(reply.Status, 7);
    EXPECT_EQ(reply.Data, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
}

TEST_F(ModuleOperationsTest, VerifiedWriteReachesAnyBlockAndReadsTheByteBack)
{
    Data.ModuleAddress = 3;
    Connect();
    // The fake module and the callback write to the same trace, which proves that the callback
    // runs after the write and before the read.
    std::vector<std::string> trace;
    Module.Trace = &trace;
    const TVerifiedWrite written =
        WriteMemoryByteVerified(TargetOf(Data), 31, 94, 0x84, [&] { trace.push_back("between"); });
    EXPECT_TRUE(written.Written());
    EXPECT_EQ(trace, (std::vector<std::string>{"write 31:94=132", "between", "read 31:94"}));
    // Both requests carry the address twice; the write (103) also repeats the value, where the
    // read (102) has zeros.
    EXPECT_EQ(SendRequest(0), (std::vector<std::int32_t>{3, 103, 31, 0, 94, 94, 0x84, 0x84}));
    EXPECT_EQ(SendRequest(1), (std::vector<std::int32_t>{3, 102, 31, 0, 94, 94, 0, 0}));

    // The module now answers 0 for address 95 whatever was written, so both exchanges succeed and
    // only the comparison with 1 fails.
    Module.ReadsBackAs[95] = 0;
    const TVerifiedWrite different = WriteMemoryByteVerified(TargetOf(Data), 30, 95, 1);
    EXPECT_TRUE(different.Mismatch);
    EXPECT_EQ(different.ErrorCode, 0);

    // Send 1 is the write and send 2 the read back; the counter restarts in each pass so that
    // these numbers hold.
    for (int failingSend : {1, 2}) {
        SCOPED_TRACE(failingSend);
        Module.Sends = 0;
        Module.FailingSend = failingSend;
        Module.FailingError = 9;
        const TVerifiedWrite failed = WriteMemoryByteVerified(TargetOf(Data), 30, 0, 1);
        EXPECT_EQ(failed.ErrorCode, 9);
        EXPECT_FALSE(failed.Mismatch);
        EXPECT_EQ(Module.Sends, failingSend) << "nothing follows a failed exchange";
    }
}

TEST(DriverInitBlock, EachKindFindsItsParametersInItsEntries)
{
    // The LAN block stores a pointer to these characters, so the string has to outlive the block.
    const std::string ip = "192.168.1.20";
    const struct {
        TDriverInitBlock Block;
        std::map<int, KvInitEntry> Entries; // all others 0
    } cases[] = {
        {ComPortInitBlock(3), {{0, 3}}},
        {IsaCardInitBlock(0x2A0), {{0, 0x2A0}}},
        {LanInitBlock(ip, 502, 1500, 6), {{0, reinterpret_cast<KvInitEntry>(ip.c_str())}, {1, 502}, {2, 1500}, {3, 6}}},
        {MultiCardInitBlock(2), {{3, 2}}},
    };
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(c);
        // Goes through the whole block, so a parameter that also lands in a wrong entry is caught.
        for (int entry = 0; entry < KV_INIT_BLOCK_ENTRIES; ++entry) {
            const auto expected = cases[c].Entries.find(entry);
            EXPECT_EQ(cases[c].Block[static_cast<std::size_t>(entry)],
                      expected == cases[c].Entries.end() ? 0 : expected->second)
                << "entry " << entry;
        }
    }
}

TEST_F(ModuleOperationsTest, StartLinkOpensConfiguresAndIdentifiesOrClosesAgain)
{
    // Takes exactly four characters, which is why shorter parts are padded with blanks.
    const auto characters = [](const char *text) {
        FakeDriver::Reply reply;
        for (std::size_t i = 0; i < 4; ++i)
            reply.Data[i] = static_cast<unsigned char>(text[i]);
        return reply;
    };
    const TLinkStart start{ikComPort, ComPortInitBlock(1), 19200, 500, 1, 5};

    FakeDriver::SetIssuedHandle(8);
    // Identification takes three replies: "KV-4" and "32  " join to the name with its blanks, then
    // " v." and "1.07" follow.
    for (const char *part : {"KV-4", "32  ", "1.07"})
        FakeDriver::QueueReply(characters(part));
    const TLinkStartResult started = StartLink(start);
    EXPECT_EQ(started.Code, 0);
    EXPECT_EQ(started.Handle, 8);
    EXPECT_EQ(started.ModuleName, "KV-432   v.1.07");
    EXPECT_EQ(FakeDriver::CallsOf("SetConfig").at(0).Args, (std::vector<std::int64_t>{8, 19200, 500, 2}));
    EXPECT_TRUE(FakeDriver::CallsOf("Done").empty());

    // Clears the recorded calls, so the single Done expected below belongs to the second start.
    FakeDriver::Reset();
    FakeDriver::SetIssuedHandle(8);
    FakeDriver::Reply silent;
    silent.Error = 4;
    FakeDriver::QueueReply(characters("KV-4"));
    // The first part of the name arrives and the second fails, so the link is already open when
    // the start gives up.
    FakeDriver::QueueReply(silent);
    const TLinkStartResult unidentified = StartLink(start);
    EXPECT_EQ(unidentified.Code, 4);
    EXPECT_EQ(unidentified.Step, TStartStep::Identify);
    EXPECT_EQ(unidentified.Text, "chyba 4");
    EXPECT_EQ(unidentified.Handle, 0) << "the link is closed again";
    EXPECT_EQ(FakeDriver::CallsOf("Done").size(), 1u);
}

} // namespace
