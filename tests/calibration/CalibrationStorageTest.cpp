/*
 * Checks the way from raw readings to the record in the module's memory. A reading waits and asks
 * for the uncalibrated value, the arithmetic turns zero and span into seven bytes, and the write
 * sends them one at a time, reading each back before the next. The tests compare the requests seen
 * by the fake driver, the cells of the fake module and a trace shared by the module and the wait,
 * which shows the order of events.
 */
#include "tests/fakes/FakeModule.h"

#include "calibration/CalibrationArithmetic.h"
#include "calibration/CalibrationStorage.h"
#include "calibration/RawInput.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Bytes = std::array<std::uint8_t, 7>;
using TOutcome = TRecordWrite::TOutcome;

class CalibrationStorageTest : public FakeLinkTest {
protected:
    void SetUp() override
    {
        FakeLinkTest::SetUp();
        // Address 5 is the first number of the requests expected below.
        Data.ModuleAddress = 5;
        Connect();
    }

    TRawReading Read(std::uint8_t input)
    {
        // The wait is written to the trace instead of being slept through.
        return ReadRawInput(TargetOf(Data), input, [this](std::chrono::milliseconds waited) {
            Trace.push_back("wait " + std::to_string(waited.count()));
        });
    }

    // The write and read-back requests of a record, in order.
    static std::vector<std::vector<std::int32_t>> RecordRequests(std::uint8_t address, std::uint8_t block,
                                                                 std::uint8_t base, const Bytes &bytes)
    {
        // Command 103 writes a cell and 102 reads it back. Cell and byte each stand twice in the
        // request, and the read sends zeros in place of the byte.
        std::vector<std::vector<std::int32_t>> requests;
        for (int k = 0; k < 7; ++k) {
            const std::int32_t cell = base + k;
            requests.push_back({address, 103, block, 0, cell, cell, bytes[k], bytes[k]});
            requests.push_back({address, 102, block, 0, cell, cell, 0, 0});
        }
        return requests;
    }

    std::vector<std::string> Trace;
};

TEST_F(CalibrationStorageTest, RecordsOfTheExamplesLandByteForByte)
{
    // The block is 30 for inputs 0 to 3 and 31 for 4 to 7; the base is the input's place in the
    // block * 64 plus range * 8, so input 7 in range 1 starts at 192 + 8 = 200. Its gain comes
    // from 4.5 V over 15980 + 20 = 16000 counts: 2812.5 is cut to 2812.
    const struct {
        std::uint8_t Input;
        std::uint8_t Range;
        std::int32_t Zero;
        std::int32_t Span;
        double Applied;
        std::uint8_t Block;
        std::uint8_t Base;
        Bytes Record;
    } cases[] = {
        {0, 0, 12, 30012, 10.0, 30, 0, {0xF4, 0xFF, 0x05, 0x0D, 0x10, 0x27, 0x83}},
        {5, 3, -5, 28995, 0.9, 31, 88, {0x05, 0x00, 0x36, 0x01, 0xE8, 0x03, 0x84}},
        {3, 4, 3, 24003, 19.5, 30, 224, {0xFD, 0xFF, 0xBD, 0x1F, 0x10, 0x27, 0x86}},
        {7, 1, -20, 15980, 4.5, 31, 200, {0x14, 0x00, 0xFC, 0x0A, 0x10, 0x27, 0x83}}, // Gain 2812, not 2813
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "AIN" << int(c.Input) << ", range " << int(c.Range));
        // The count of 16 requests below holds only if the call log starts empty for each case.
        FakeDriver::Reset();
        Module = FakeModule{};
        Module.Attach();
        const std::uint8_t rawParameter = 16 + c.Input;
        TCalibrationWork work;

        Module.SetReading(rawParameter, c.Zero);
        const TRawReading zero = Read(c.Input);
        ASSERT_EQ(zero.ErrorCode, 0);
        ASSERT_EQ(TakeZero(work, zero.Reading), TMeasurement::Accepted);
        Module.SetReading(rawParameter, c.Span);
        const TRawReading span = Read(c.Input);
        ASSERT_EQ(span.ErrorCode, 0);
        ASSERT_EQ(ComputeSpan(work, c.Range, c.Applied, span.Reading), TMeasurement::Accepted);
        const TCalibrationLocation location = CalibrationAddress(c.Input, c.Range);
        EXPECT_EQ(location.Block, c.Block);
        EXPECT_EQ(location.BaseAddress, c.Base);
        EXPECT_EQ(RecordBytes(work.Record), c.Record);

        const TRecordWrite written = WriteCalibrationRecord(TargetOf(Data), c.Input, c.Range, work.Record);
        EXPECT_EQ(written.Outcome, TOutcome::Written);
        const auto sends = FakeDriver::CallsOf("Send");
        // Two readings, then a write and a read-back for each of the seven bytes: 2 + 14.
        ASSERT_EQ(sends.size(), 16u);
        for (std::size_t i : {0u, 1u})
            EXPECT_EQ(sends[i].Request, (std::vector<std::int32_t>{5, 0, rawParameter, 0, 0, 0, 0, 0}));
        const auto expected = RecordRequests(5, c.Block, c.Base, c.Record);
        // The first two requests are the readings, so the record starts at the third.
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(sends[i + 2].Request, expected[i]) << "exchange " << i;
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(Module.Block(c.Block)[c.Base + k], c.Record[k]);
        // Records lie eight cells apart but fill only seven. Element 4 of a request is the cell,
        // and it is 0 in the readings, which no base + 7 can equal.
        for (const auto &send : sends)
            EXPECT_NE(send.Request[4], c.Base + 7) << "the eighth byte is never sent";
    }
}

TEST_F(CalibrationStorageTest, RawReadingWaitsThenAsksForTheUncalibratedValue)
{
    // The module and the wait write to the same list, so it proves that the wait comes first.
    Module.Trace = &Trace;
    // Parameter 21 is input 5. The last argument is the number of decimal places, so -12345 reads
    // as -123.45.
    Module.SetReading(21, -12345, 2);
    const TRawReading reading = Read(5);
    EXPECT_EQ(reading.ErrorCode, 0);
    EXPECT_DOUBLE_EQ(reading.Reading, -123.45);
    EXPECT_EQ(Trace, (std::vector<std::string>{"wait 100", "value 21"}));

    // The reading above was exchange 1, so the next one fails.
    Module.FailingSend = 2;
    Module.FailingError = 4;
    const TRawReading failed = Read(5);
    EXPECT_EQ(failed.ErrorCode, 4);
    // A failed reading is 0.0, so only the error code tells it from a measured value.
    EXPECT_EQ(failed.Reading, 0.0);
}

TEST_F(CalibrationStorageTest, WriteStopsAtTheFirstFailure)
{
    const TCalibrationRecord record{-12, 3333, 10000, 0x83}; // F4 FF 05 0D 10 27 83
    const std::vector<std::string> fullSequence{"write 30:0=244", "read 30:0", "write 30:1=255", "read 30:1",
                                                "write 30:2=5",   "read 30:2", "write 30:3=13",  "read 30:3",
                                                "write 30:4=16",  "read 30:4", "write 30:5=39",  "read 30:5",
                                                "write 30:6=131", "read 30:6"};
    // Byte k is written in exchange 2k + 1 and read back in 2k + 2, counting k from 0. Gain high
    // is byte 3, so its read-back is exchange 8; a wrong Gain low, byte 2, stops the write after
    // 6. A FailingSend of 0 fails nothing.
    const struct {
        const char *What;
        int FailingSend;
        std::optional<std::uint8_t> ReadsBackWrong;
        TOutcome Outcome;
        std::uint8_t ErrorCode;
        std::size_t Exchanges;
    } cases[] = {
        {"all verified", 0, {}, TOutcome::Written, 0, 14},
        {"write of Offset low fails", 1, {}, TOutcome::LinkError, 9, 1},
        {"read-back of Gain high fails", 8, {}, TOutcome::LinkError, 9, 8},
        {"Gain low reads back different", 0, 2, TOutcome::VerifyMismatch, 0, 6},
        {"Places reads back different", 0, 6, TOutcome::VerifyMismatch, 0, 14},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // The list belongs to the fixture and outlives the module, so it is emptied here, and the
        // new module is pointed at it again below.
        Trace.clear();
        Module = FakeModule{};
        Module.Attach();
        Module.Trace = &Trace;
        Module.FailingSend = c.FailingSend;
        Module.FailingError = 9;
        // 0x55 differs from both bytes it replaces, 5 and 131, so the comparison is sure to fail.
        if (c.ReadsBackWrong)
            Module.ReadsBackAs[*c.ReadsBackWrong] = 0x55;
        const TRecordWrite written = WriteCalibrationRecord(TargetOf(Data), 0, 0, record);
        EXPECT_EQ(written.Outcome, c.Outcome);
        EXPECT_EQ(written.ErrorCode, c.ErrorCode);
        EXPECT_EQ(Trace, std::vector<std::string>(fullSequence.begin(), fullSequence.begin() + c.Exchanges))
            << "nothing is sent after the failure";
    }
}

} // namespace
