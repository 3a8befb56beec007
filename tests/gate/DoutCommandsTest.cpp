/*
 * Drives a queue of digital-output sets with hand-made time points: a set goes in through Arrived
 * and leaves it by a refusal on arrival, a Superseded answer when a newer set comes, TakeFresh or
 * Expire. Since the time is passed in, deadlines are checked to the millisecond without sleeping,
 * and the wait test alone needs the real clock. The last two tests cover what follows a set: the
 * JSON text of its answer, and a log that thins repeated lines by kind.
 */
#include "gate/DoutCommands.h"
#include "gate/Payloads.h"
#include "gate/ThrottledLog.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// The clock's epoch serves as zero; the tests using it depend on differences between times, not on
// the time of day.
const Steady::time_point Start{};

TEST(DoutCommandsTest, WhatIsRefusedOnArrivalAndWhy)
{
    const struct {
        const char *Case;
        std::string Module;
        std::string Payload;
        bool Retained;
        std::optional<TDoutReason> Reason; // nothing: kept for the bus
        // The word the answer must report. A Malformed answer has none because nothing could be
        // parsed, while a refused but readable word is still reported, as 0x5 is by 5.
        std::optional<std::uint32_t> Word;
    } cases[] = {
        {"a live word", "2", "513", false, std::nullopt, std::nullopt},
        {"a stored copy", "2", "513", true, TDoutReason::Retained, 513},
        {"a module not in dout writes", "1", "0x5", false, TDoutReason::NotListed, 5},
        {"not an address as written", "02", "5", false, TDoutReason::NotListed, 5},
        {"a retained set of a module not listed", "1", "5", true, TDoutReason::NotListed, 5},
        {"not a word", "2", "on", false, TDoutReason::Malformed, std::nullopt},
        {"beyond 32 bits", "2", "4294967296", false, TDoutReason::Malformed, std::nullopt},
        {"a word padded beyond the limit", "2", std::string(DoutSetSizeLimit, ' ') + "5", false,
         TDoutReason::Malformed, std::nullopt},
        {"a word just within the limit", "2", std::string(DoutSetSizeLimit - 1, ' ') + "5", false,
         std::nullopt, std::nullopt},
        {"four MiB", "2", std::string(4 << 20, '1'), false, TDoutReason::Malformed, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        // A new queue for each case: two cases leave a set for module 2 pending, and in a shared
        // queue the later one would be answered as Superseded.
        TDoutCommands commands({2, 3}, 2s);
        const auto answer = commands.Arrived(c.Module, c.Payload, c.Retained, Start);
        ASSERT_EQ(answer.has_value(), c.Reason.has_value());
        if (answer) {
            EXPECT_EQ(answer->Reason, *c.Reason);
            EXPECT_EQ(answer->Module, c.Module);
            EXPECT_EQ(answer->Word, c.Word);
        }
        // A refused set must also be absent from the queue, or it would be both answered and
        // written.
        EXPECT_EQ(commands.TakeFresh(Start).size(), c.Reason ? 0u : 1u);
    }
}

TEST(DoutCommandsTest, OnlyTheNewestSetOfAModuleIsWrittenAndEachIsAnsweredOnce)
{
    TDoutCommands commands({2, 3}, 2s);
    EXPECT_FALSE(commands.Arrived("2", "1", false, Start));
    EXPECT_FALSE(commands.Arrived("3", "7", false, Start + 10ms));
    // The newer set is stored and the older one is handed back, so the answer carries word 1 while
    // word 2 stays pending. The payload may be a JSON object as well as a bare number.
    const auto replaced = commands.Arrived("2", "{\"v\": 2}", false, Start + 20ms);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->Reason, TDoutReason::Superseded);
    EXPECT_EQ(replaced->Word, 1u);
    EXPECT_EQ(replaced->Module, "2");

    // Oldest arrival first: module 3's set came before module 2's newest.
    const auto fresh = commands.TakeFresh(Start + 30ms);
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_EQ(fresh[0].Address, 3);
    EXPECT_EQ(fresh[0].Word, 7u);
    EXPECT_EQ(fresh[1].Address, 2);
    EXPECT_EQ(fresh[1].Word, 2u);
    EXPECT_TRUE(commands.TakeFresh(Start + 40ms).empty()) << "taken sets are not written twice";
    EXPECT_TRUE(commands.Expire(Start + 1h).empty()) << "taken sets are answered by who took them";
}

TEST(DoutCommandsTest, ASetPastItsDeadlineIsAnsweredAndNeverWrittenLater)
{
    TDoutCommands commands({2}, 2s);
    commands.Arrived("2", "9", false, Start);
    // The deadline itself counts as too late: with 2 s allowed, the set is pending at 1999 ms and
    // expired at exactly 2000 ms.
    EXPECT_TRUE(commands.Expire(Start + 1999ms).empty());
    const auto expired = commands.Expire(Start + 2s);
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_EQ(expired[0].Reason, TDoutReason::Expired);
    EXPECT_EQ(expired[0].Word, 9u);
    EXPECT_TRUE(commands.TakeFresh(Start + 2s).empty());
    EXPECT_TRUE(commands.Expire(Start + 1h).empty());

    // Nor is a set taken in time written once it has aged.
    commands.Arrived("2", "10", false, Start + 3s);
    const auto taken = commands.TakeFresh(Start + 4s);
    ASSERT_EQ(taken.size(), 1u);
    // Age runs from arrival, not from taking: the set arrived at 3 s and was taken at 4 s, so it
    // may be written up to 4999 ms and no longer at 5 s.
    EXPECT_TRUE(commands.Fresh(taken[0], Start + 4999ms));
    EXPECT_FALSE(commands.Fresh(taken[0], Start + 5s));
}

TEST(DoutCommandsTest, AWaitEndsAtTheNextDeadlineNotBeforeWithNothingNew)
{
    const std::atomic<bool> stop{false};
    TDoutCommands commands({2}, 200ms);
    commands.Arrived("2", "9", false, Steady::now());
    // This first wait uses up the news of the arrival; without it the measured wait below would
    // return at once.
    commands.WaitUntil(Steady::now() + 10s, stop); // the set itself is news
    const auto before = Steady::now();
    // Should end near the 200 ms deadline of the set, far before the 10 s asked for. The bounds of
    // 100 ms and 5 s leave room for a slow machine.
    commands.WaitUntil(Steady::now() + 10s, stop);
    const auto waited = Steady::now() - before;
    EXPECT_GT(waited, 100ms) << "a pending set that cannot be written must not make the wait spin";
    EXPECT_LT(waited, 5s);
    EXPECT_EQ(commands.Expire(Steady::now()).size(), 1u);
}

TEST(PayloadsTest, TheDoutResultCarriesAFixedReasonAndTheDriversCode)
{
    const auto time = TGateClock::now();
    const auto payload = [&](const TDoutAnswer &answer) {
        const std::string text = DoutResultPayload(answer, time);
        // Cuts the text before its time field, so the expected strings stay fixed and have no
        // closing brace.
        return text.substr(0, text.find(", \"t\": "));
    };
    EXPECT_EQ(payload({"2", 513, TDoutReason::Written, 0}),
              "{\"v\": 513, \"written\": true, \"reason\": \"written\"");
    EXPECT_EQ(payload({"2", 513, TDoutReason::Module, 18}),
              "{\"v\": 513, \"written\": false, \"reason\": \"module\", \"code\": 18");
    EXPECT_EQ(payload({"2", 5, TDoutReason::Link, 4}),
              "{\"v\": 5, \"written\": false, \"reason\": \"link\", \"code\": 4");
    EXPECT_EQ(payload({"x", std::nullopt, TDoutReason::Malformed, 0}),
              "{\"v\": null, \"written\": false, \"reason\": \"malformed\"");
    EXPECT_STREQ(DoutReasonName(TDoutReason::NotListed), "not listed");
    EXPECT_STREQ(DoutReasonName(TDoutReason::Superseded), "superseded");
}

TEST(ThrottledLogTest, AKindIsLoggedAtMostOnceAMinuteWithTheCountOfTheRest)
{
    std::vector<std::string> lines;
    TThrottledLog log([&](const std::string &line) { lines.push_back(line); });
    // The notes span 0 to 9.999 s, inside one minute: the first is logged and the other 9999 are
    // counted.
    for (int i = 0; i < 10'000; ++i)
        log.Note("sets not written (superseded)", "set " + std::to_string(i), Start + i * 1ms);
    log.Note("sets not written (retained)", "retained", Start + 5s);
    log.Flush(Start + 59s);
    EXPECT_EQ(lines, (std::vector<std::string>{"set 0", "retained"}));
    // The superseded kind was logged at 0 s, so its count is due at 60 s and not at 59 s. The
    // retained kind has nothing held back and adds no line.
    log.Flush(Start + 60s);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "9999 more of sets not written (superseded) within the last minute");
    log.Note("sets not written (retained)", "retained again", Start + 66s);
    log.Note("sets not written (retained)", "retained once more", Start + 67s);
    // At 66 s a minute has passed since 5 s, so that note is logged; the one at 67 s is held. At
    // 126 s the next minute is over, and the held count joins the new line.
    log.Note("sets not written (retained)", "retained later", Start + 126s);
    EXPECT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "retained again");
    EXPECT_EQ(lines[4], "retained later (and 1 more of sets not written (retained) within the last minute)");
}

} // namespace
