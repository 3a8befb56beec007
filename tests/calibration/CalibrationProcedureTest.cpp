/*
 * Drives the calibration procedure against a fake module. Start stores the range and opens the
 * zero step, the first Confirm takes the zero, and the second takes the span and writes the
 * record. The fixture's Confirm sets the raw reading just before each call, so a test decides what
 * the converter shows. One test follows a whole calibration down to the bytes in memory; another
 * breaks it at a chosen step and checks the outcome, the message and the step left behind. The
 * last table checks which inputs and ranges a model name offers.
 */
#include "tests/fakes/FakeModule.h"

#include "calibration/CalibrationProcedure.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using TOutcome = TCalibrationProcedure::TOutcome;
using TStep = TCalibrationProcedure::TStep;

const std::string BadMeasurement =
    "Chyba naměřených hodnot. Zkontroluj připojení vstupu a proveď znovu kalibraci.";
const std::string VoltageBounds = "Hodnota napětí musí být v 80-100% rozsahu.";
const std::string WriteError = "Chyba zápisu do konfigurační paměti modulu.";

// The module fails the exchange so many exchanges from now with code 9.
std::function<void(FakeModule &)> FailingIn(int exchanges)
{
    return [exchanges](FakeModule &module) {
        module.Sends = 0;
        // The count starts again from zero here, so 1 fails the very next exchange, whatever was
        // sent before.
        module.FailingSend = exchanges;
        module.FailingError = 9;
    };
}

std::function<void(FakeModule &)> ReadingBack(std::uint8_t address, std::uint8_t value)
{
    // Captured by value, because the returned function runs after this call has ended. The
    // override goes by cell address alone, without a block.
    return [=](FakeModule &module) { module.ReadsBackAs[address] = value; };
}

// Driven without a view, as kvctl drives it.
class CalibrationProcedureTest : public FakeLinkTest {
protected:
    void SetUp() override
    {
        FakeLinkTest::SetUp();
        Data.ModuleName = "KV-430   v.1.05";
        Connect();
        FakeDriver::SetErrorText(9, "modul neodpovídá");
        // An empty wait keeps the tests from sleeping before each reading.
        Procedure.SetReadingWait([](std::chrono::milliseconds) {});
    }

    TCalibrationProcedure::TResult Confirm(std::int32_t raw, const char *typed = "")
    {
        // The raw value of an input is parameter 16 plus its number, so input 3 is read as
        // parameter 19.
        Module.SetReading(static_cast<std::uint8_t>(16 + Procedure.Input()), raw);
        // With a point as the separator, 19.5 is a number and 9,5 is not.
        return Procedure.Confirm(TargetOf(Data), typed, '.');
    }

    TCalibrationProcedure Procedure;
};

TEST_F(CalibrationProcedureTest, ACurrentOnlyModelIsCalibratedInItsCurrentRangeWhateverIsChosen)
{
    Data.ModuleName = "KV-232   v.1.05";
    Procedure.Reset(Data.ModuleName);
    EXPECT_EQ(Procedure.Start(TargetOf(Data), 3, 0).Outcome, TOutcome::Advanced);
    EXPECT_EQ(Procedure.Range(), 4);
    // Cell 3 holds the range of input 3; the chosen range 0 has become 4 there.
    EXPECT_EQ(Module.Memory[3], 4) << "the range stays in the module's settings";
    EXPECT_EQ(Procedure.Step(), TStep::CurrentZero);
    EXPECT_EQ(Confirm(3).Outcome, TOutcome::Advanced);
    EXPECT_EQ(Procedure.Step(), TStep::CurrentSpan);
    EXPECT_EQ(Confirm(24003, "19.5").Outcome, TOutcome::Calibrated);
    EXPECT_EQ(Procedure.Step(), TStep::Idle);
    // Low byte first: offset -3 is FD FF, gain 8125 is BD 1F, 10000 is 10 27, then 0x86. The gain
    // comes from 19.5 mA over 24003 - 3 = 24000 counts, which is 0.0008125 a count.
    const std::array<std::uint8_t, 7> record{0xFD, 0xFF, 0xBD, 0x1F, 0x10, 0x27, 0x86};
    // Input 3 starts at 3 * 64 and range 4 adds 4 * 8, hence cell 224.
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(Module.Block(30)[224 + k], record[k]) << "byte " << k;
}

TEST_F(CalibrationProcedureTest, AStepThatDoesNotGoOnSaysWhyAndWhereItLeavesTheCalibration)
{
    enum class TAt { Start, Zero, Span };
    // FailingIn(4) in the span step breaks inside the record: exchange 1 is the reading, 2 and 3
    // write and verify the first byte, and 4 writes the second. That case alone stays at its step;
    // the others end in Idle.
    const struct {
        const char *What;
        TAt At;
        // Left empty where the reading or the typed text is what fails.
        std::function<void(FakeModule &)> Arrange; // just before the failing step
        std::int32_t Raw;
        const char *Typed;
        TOutcome Outcome;
        std::uint8_t ErrorCode;
        std::string Message;
        TStep After;
    } cases[] = {
        {"link error writing the range", TAt::Start, FailingIn(1), 0, "", TOutcome::LinkError, 9,
         "modul neodpovídá", TStep::Idle},
        {"range reads back different", TAt::Start, ReadingBack(0, 3), 0, "", TOutcome::VerifyMismatch, 0,
         WriteError, TStep::Idle},
        {"link error reading the zero", TAt::Zero, FailingIn(1), 10, "", TOutcome::LinkError, 9,
         "modul neodpovídá", TStep::Idle},
        {"zero reading of 0", TAt::Zero, {}, 0, "", TOutcome::BadMeasurement, 0, BadMeasurement, TStep::Idle},
        // The log adds a hint about the decimal separator; the message is the plain rule.
        {"typed value not a number",
         TAt::Span,
         {},
         30010,
         "9,5",
         TOutcome::NotANumber,
         0,
         VoltageBounds,
         TStep::Idle},
        {"typed value out of bounds",
         TAt::Span,
         {},
         30010,
         "15.01",
         TOutcome::OutOfBounds,
         0,
         VoltageBounds,
         TStep::Idle},
        {"span equal to the zero",
         TAt::Span,
         {},
         10,
         "10",
         TOutcome::BadMeasurement,
         0,
         BadMeasurement,
         TStep::Idle},
        {"link error writing the record", TAt::Span, FailingIn(4), 30010, "10", TOutcome::LinkError, 9,
         "modul neodpovídá", TStep::VoltageSpan},
        {"record byte reads back different", TAt::Span, ReadingBack(2, 0), 30010, "10",
         TOutcome::VerifyMismatch, 0, WriteError, TStep::Idle},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // A new module and a reset procedure keep the faults, memory and step of one case out of
        // the next.
        Module = FakeModule{};
        Module.Attach();
        Procedure.Reset(Data.ModuleName);
        const auto arrange = [&] {
            if (c.Arrange)
                c.Arrange(Module);
        };
        TCalibrationProcedure::TResult result;
        if (c.At == TAt::Start) {
            arrange();
            result = Procedure.Start(TargetOf(Data), 0, 0);
        } else {
            // The steps before the tested one must succeed, or the case would fail at the wrong
            // place.
            ASSERT_EQ(Procedure.Start(TargetOf(Data), 0, 0).Outcome, TOutcome::Advanced);
            if (c.At == TAt::Span) {
                ASSERT_EQ(Confirm(10).Outcome, TOutcome::Advanced);
            }
            // Armed only now, since the exchanges of the earlier steps would otherwise use up the
            // count.
            arrange();
            result = Confirm(c.Raw, c.Typed);
        }
        EXPECT_EQ(result.Outcome, c.Outcome);
        EXPECT_EQ(result.ErrorCode, c.ErrorCode);
        EXPECT_EQ(result.Message, c.Message);
        EXPECT_EQ(Procedure.Step(), c.After);
    }
}

TEST(CalibrationOfferTest, EachModelOffersItsInputsAndRanges)
{
    const std::vector<std::uint8_t> voltage{0, 1, 2, 3};
    // The name is matched with its case: kv-232 and an empty name both fall back to eight voltage
    // inputs.
    const struct {
        const char *Model;
        int Inputs;
        std::vector<std::uint8_t> Ranges;
        std::uint8_t CalibratedWhenChosen0;
    } cases[] = {
        {"KV-230", 4, {0, 1, 2, 3, 4}, 0}, {"KV-232", 4, {4}, 4},
        {"KV-430", 8, voltage, 0},         {"KV-432", 8, {4}, 4},
        {"kv-232", 8, voltage, 0},         {"", 8, voltage, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Model);
        const TCalibrationOffer offer = CalibrationOfferOf(c.Model);
        EXPECT_EQ(offer.Inputs, c.Inputs);
        EXPECT_EQ(offer.Ranges, c.Ranges);
        EXPECT_EQ(CalibratedRange(c.Model, 0), c.CalibratedWhenChosen0);
        EXPECT_TRUE(offer.Offers(CalibratedRange(c.Model, 0)));
        // Range 4 can only stand last in these lists, so looking at the last entry is enough.
        EXPECT_EQ(offer.Offers(4), c.Ranges.back() == 4);
    }
}

} // namespace
