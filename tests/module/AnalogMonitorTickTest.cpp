/*
 * Runs single ticks of the analog monitor against fake inputs and checks the requests sent, the
 * texts and values shown, and the order of the callbacks. A tick first reads the range of each
 * input, if State does not know the units yet, and then each value. State lives on between ticks,
 * so tests clear UnitsKnown when they need the ranges read again. Trace collects callbacks and
 * requests in one list, which makes their order comparable.
 */
#include "tests/fakes/FakeAnalogInputs.h"
#include "tests/fakes/FakeModule.h"

#include "module/AnalogMonitorTick.h"
#include "module/LinkReady.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Bytes = FakeAnalogInputs::Bytes;
using Texts = std::array<std::string, 8>;
using Request = std::vector<std::int32_t>;

// Differs from the address put into Data, so a request built from the wrong one fails the
// comparisons.
constexpr std::uint8_t MonitorAddress = 5;

class AnalogMonitorTickTest : public FakeLinkTest {
protected:
    void SetUp() override
    {
        FakeLinkTest::SetUp();
        Data.ModuleAddress = 9; // the dialog's own copy counts
        Data.ModuleName = "KV-430   v.1.05";
        State.ModuleAddress = MonitorAddress;
        Connect();
        FakeDriver::SetErrorText(0, "Bez chyby");
        FakeDriver::SetErrorText(Inputs.FailingError, "Modul neodpovídá");
        // Requests go into the same list as the callbacks, so that their order relative to each
        // other can be checked.
        Inputs.OnRequest = [this](int) { Trace.push_back("request"); };
        Inputs.Attach();
    }

    // Passes the pause, resume and stop callbacks in that order. The stop check answers false, so
    // a tick made here ends only by completing or by a failing exchange.
    TAnalogTickResult Tick(char separator = ',')
    {
        return AnalogMonitorTick(&Data, State, separator,
                                 {[this] { Trace.push_back("pause"); }, [this] { Trace.push_back("resume"); },
                                  [this] {
                                      Trace.push_back("stop?");
                                      return false;
                                  }});
    }

    static std::size_t Sends() { return FakeDriver::CallsOf("Send").size(); }

    TAnalogMonitorState State;
    FakeAnalogInputs Inputs;
    std::vector<std::string> Trace;
};

TEST_F(AnalogMonitorTickTest, TheModelNameDecidesBetweenFourAndEightInputs)
{
    // Names that begin with KV-230 or KV-232 have four inputs, whatever follows, as KV-2321 shows.
    // All the others get eight, among them a name cut short, an empty one and one in small
    // letters.
    const struct {
        const char *Name;
        int Inputs;
    } cases[] = {{"KV-230   v.1.05", 4}, {"KV-232", 4}, {"KV-2321", 4}, {"KV-432   v.1.05", 8},
                 {"KV-430", 8},          {"KV-23", 8},  {"", 8},        {"kv-230", 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(AnalogInputCountOf(c.Name), c.Inputs);

        Data.ModuleName = c.Name;
        // Forgets the units as well, so that each model starts with its ranges unread.
        State = {MonitorAddress, {}, false};
        const std::size_t before = Sends();
        const TAnalogTickResult first = Tick();
        ASSERT_EQ(first.Outcome, TAnalogTickOutcome::Completed);
        ASSERT_EQ(Sends() - before, 2u * c.Inputs) << "ranges, then values";
        for (int n = 0; n < c.Inputs; ++n) {
            // A range request carries the input number twice, in D1 and D2, while a value request
            // carries it as the parameter.
            EXPECT_EQ(SendRequest(before + n), (Request{MonitorAddress, 102, 0, 0, n, n, 0, 0}));
            EXPECT_EQ(SendRequest(before + c.Inputs + n).at(2), n) << "value of AIN" << n;
        }
        for (int n = c.Inputs; n < 8; ++n)
            EXPECT_EQ(first.ValueTexts[n], "---      ");

        Tick();
        // The second tick adds the values only: for four inputs 4 + 4 + 4 = 12 exchanges, for
        // eight 24.
        EXPECT_EQ(Sends() - before, 3u * c.Inputs) << "the ranges are read once";
    }
}

TEST_F(AnalogMonitorTickTest, ValuesAreShownInVoltsOrMilliampsWithTheirPlaces)
{
    // The first three bytes are the number, lowest byte first, with the top bit of the third as
    // its sign; the fourth gives the decimal places. So 0x39, 0x30, 0x00 with 3 places is 12345 /
    // 1000 = 12,345 V. Texts carry five significant digits, filled up with zeros to the places:
    // 12,3456 becomes 12,3460.
    const struct {
        std::uint8_t Range;
        Bytes Value;
        const char *Text;
    } cases[] = {
        {4, {0xD2, 0x04, 0x00, 5}, "12,340 mA"},    // 0.01234 A
        {4, {0xD2, 0x04, 0x00, 0x85}, "12,340 mA"}, // bit 7 of the places is no place
        {4, {0x10, 0x27, 0x00, 0}, "1E7 mA"},       // 10000 A
        {4, {0xD7, 0x86, 0x01, 7}, "10,005 mA"},    // 0.0100055 A, x 1000 in 32-bit float
        {0, {0x39, 0x30, 0x00, 3}, "12,345 V"},     {1, {0x39, 0x30, 0x80, 3}, "-12,345 V"},
        {2, {0x40, 0xE2, 0x01, 4}, "12,3460 V"},    {3, {0x00, 0x00, 0x80, 2}, "0,00 V"},
        {0, {0x40, 0xE2, 0x01, 0}, "1,2346E5 V"},   {0, {0x39, 0x30, 0x00, 0x83}, "12,345 V"},
        {5, {0x39, 0x30, 0x00, 3}, "12,345 V"},    // any code but 4 measures volts
        {255, {0xB9, 0x86, 0x01, 4}, "10,0020 V"}, // 10.0025 narrowed to a 32-bit float
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        Inputs.Ranges.fill(c.Range);
        Inputs.Values.fill(c.Value);
        // Without this the tick would keep the units of the previous case and never ask for the
        // new range.
        State.UnitsKnown = false;
        const TAnalogTickResult result = Tick();
        ASSERT_EQ(result.Outcome, TAnalogTickOutcome::Completed);
        EXPECT_EQ(result.ValueTexts, (Texts{c.Text, c.Text, c.Text, c.Text, c.Text, c.Text, c.Text, c.Text}));
    }

    // The same number on all inputs, 1000 with 3 places, is 1 V on a range measured in volts and 1
    // A, shown as 1000 mA, on range 4.
    Inputs.Ranges = {0, 4, 0, 4, 0, 0, 4, 0};
    Inputs.Values.fill({0xE8, 0x03, 0x00, 3});
    State.UnitsKnown = false;
    const TAnalogTickResult mixed = Tick('.');
    EXPECT_EQ(mixed.ValueTexts, (Texts{"1.000 V", "1000.000 mA", "1.000 V", "1000.000 mA", "1.000 V",
                                       "1.000 V", "1000.000 mA", "1.000 V"}));
    // The trend takes the values behind the texts, in the unit shown.
    EXPECT_EQ(mixed.InputCount, 8);
    EXPECT_EQ(mixed.Values, (std::array<float, 8>{1, 1000, 1, 1000, 1, 1, 1000, 1}));
    EXPECT_EQ(mixed.Decimals, (std::array<std::uint8_t, 8>{3, 3, 3, 3, 3, 3, 3, 3}));
}

TEST_F(AnalogMonitorTickTest, EachValueRequestCarriesTheBytesOfThePreviousReply)
{
    // Four inputs keep the positions short: requests 0 to 3 read the ranges and 4 to 7 the values.
    Data.ModuleName = "KV-232";
    Inputs.Ranges = {4, 4, 4, 4};
    Inputs.Values = {Bytes{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    Tick();
    // Exchanges 1..4 read the ranges; the last range reply was status 0x44 with D1 = D2 = 3, D3 = 4.
    EXPECT_EQ(SendRequest(4), (Request{MonitorAddress, 0, 0, 0x44, 3, 3, 4, 0}));
    // The reply to exchange 5 had status 0x45 and the bytes of input 0, and both return in the
    // request for input 1. The status of each reply is 0x40 plus the number of its exchange.
    EXPECT_EQ(SendRequest(5), (Request{MonitorAddress, 0, 1, 0x45, 1, 2, 3, 4}));
    EXPECT_EQ(SendRequest(7), (Request{MonitorAddress, 0, 3, 0x47, 9, 10, 11, 12}));

    Tick();
    // Ninth exchange overall, but the first of its tick: nothing is carried over from input 3. The
    // request after it again holds the reply before it, now with status 0x49.
    EXPECT_EQ(SendRequest(8), (Request{MonitorAddress, 0, 0, 0, 0, 0, 0, 0}))
        << "every tick starts from zero";
    EXPECT_EQ(SendRequest(9), (Request{MonitorAddress, 0, 1, 0x49, 1, 2, 3, 4}));
}

TEST_F(AnalogMonitorTickTest, EveryExchangeIsPrecededByTheStopCheckAndFollowedByItsText)
{
    Data.ModuleName = "KV-230";
    const TAnalogTickResult result = Tick();
    std::vector<std::string> expected{"pause"};
    // Four ranges and four values. The polling is paused once around the whole tick, not around
    // each exchange.
    for (int exchange = 0; exchange < 8; ++exchange) {
        expected.push_back("stop?");
        expected.push_back("request");
    }
    expected.push_back("resume");
    EXPECT_EQ(Trace, expected);
    EXPECT_EQ(FakeDriver::CallsOf("Error").size(), 8u) << "the text of every exchange is asked for";
    EXPECT_EQ(result.StatusText, " Bez chyby");
}

TEST_F(AnalogMonitorTickTest, AFailingValueRequestEndsTheTickWithoutValues)
{
    // This tick learns the units, so the failing one below consists of value requests only.
    Tick();
    // The failing exchange is found by this count, so it restarts here: the third is then the
    // value of input 2.
    Inputs.Exchanges = 0;
    Inputs.FailingExchange = 3;
    Trace.clear();
    const TAnalogTickResult failed = Tick();
    EXPECT_EQ(failed.Outcome, TAnalogTickOutcome::LinkError);
    EXPECT_EQ(failed.StatusText, " Modul neodpovídá");
    // The two values read before the failure are dropped too.
    EXPECT_EQ(failed.ValueTexts, Texts{}) << "the labels keep what they show";
    EXPECT_EQ(Inputs.Exchanges, 3);
    // The polling must go on after a failed tick as well, or the link would stay paused.
    EXPECT_EQ(Trace.back(), "resume");
    EXPECT_TRUE(State.UnitsKnown);

    // Zero matches no exchange, so nothing fails from here on.
    Inputs.FailingExchange = 0;
    Inputs.Exchanges = 0;
    EXPECT_EQ(Tick().Outcome, TAnalogTickOutcome::Completed);
    EXPECT_EQ(Inputs.Exchanges, 8) << "values only: the ranges stay known";
}

TEST_F(AnalogMonitorTickTest, AFailingRangeRequestHasAllRangesReadAgainNextTick)
{
    Inputs.Ranges = {4, 0, 0, 0, 0, 0, 0, 0};
    Inputs.FailingExchange = 2;
    const TAnalogTickResult failed = Tick();
    EXPECT_EQ(failed.Outcome, TAnalogTickOutcome::LinkError);
    EXPECT_EQ(failed.StatusText, " Modul neodpovídá");
    // The failure on the second range ends the tick at once, without reading further ranges or a
    // value.
    EXPECT_EQ(Sends(), 2u);
    EXPECT_FALSE(State.UnitsKnown);
    EXPECT_EQ(State.UnitTexts[0], "mA") << "a unit read before the failure stays";

    const TAnalogTickResult next = Tick();
    EXPECT_EQ(next.Outcome, TAnalogTickOutcome::Completed);
    ASSERT_EQ(Sends(), 2u + 16u);
    // Starts at position 2, after the failed tick's requests, and expects input 0 first: its range
    // is asked for again although it had been read.
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(SendRequest(2 + n), (Request{MonitorAddress, 102, 0, 0, n, n, 0, 0}));
    EXPECT_TRUE(State.UnitsKnown);
}

TEST_F(AnalogMonitorTickTest, WithoutALinkNothingIsSent)
{
    EXPECT_EQ(AnalogMonitorTick(nullptr, State, ',', {}).Outcome, TAnalogTickOutcome::NoData);

    // Either lack is enough: connected without a handle, or a handle that is not connected.
    for (const auto &[connected, handle] : {std::pair{true, 0}, std::pair{false, Data.LinkHandle}}) {
        TData link = Data;
        link.Connected = connected;
        link.LinkHandle = handle;
        const TAnalogTickResult result = AnalogMonitorTick(&link, State, ',', {});
        EXPECT_EQ(result.Outcome, TAnalogTickOutcome::NoLink);
        EXPECT_EQ(result.StatusText, MissingLinkText);
    }
    EXPECT_EQ(Sends(), 0u);
    EXPECT_TRUE(Trace.empty()) << "the polling is not paused";
}

} // namespace
