/*
 * Checks how the text of a fault becomes a rule and how a plan decides, exchange by exchange,
 * which faults apply. Rules for the plan are built directly, so its tests do not depend on the
 * parser. Next keeps state: matching calls use up a rule's skip and then its count, so the order
 * of the calls matters.
 */
#include "sim/FaultPlan.h"

#include <gtest/gtest.h>

namespace kvsim {
namespace {

KvMessage RequestFor(std::uint8_t address, std::uint8_t command)
{
    return {address, command};
}

TEST(FaultPlan, ParsesKindsAndOptions)
{
    std::string error;
    const auto rule = ParseFaultRule("no-reply:command=100,address=3,skip=2,count=1", error);
    ASSERT_TRUE(rule) << error;
    EXPECT_EQ(rule->Kind, FaultKind::NoReply);
    EXPECT_EQ(rule->Command, 100);
    EXPECT_EQ(rule->Address, 3);
    EXPECT_EQ(rule->Skip, 2);
    EXPECT_EQ(rule->Count, 1);

    const auto delay = ParseFaultRule("delay:ms=250", error);
    ASSERT_TRUE(delay) << error;
    EXPECT_EQ(delay->Delay, std::chrono::milliseconds(250));
    EXPECT_EQ(delay->Count, -1) << "a fault lasts unless counted";
    const auto stale = ParseFaultRule("stale-reply", error);
    ASSERT_TRUE(stale) << error;
    EXPECT_EQ(stale->Kind, FaultKind::StaleReply);
}

TEST(FaultPlan, RejectsMalformedRules)
{
    // 256 is one more than a byte holds, and the trailing comma leaves an empty option. A count of
    // -1 is refused in text although it is the stored value for a fault without end.
    for (const char *text : {"", "noreply", "no-reply:", "no-reply:count", "no-reply:count=-1",
                             "no-reply:command=256", "delay:ms=x", "delay:seconds=1", "no-reply:count=1,"}) {
        std::string error;
        EXPECT_FALSE(ParseFaultRule(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(FaultPlan, AppliesARuleToTheExchangesItMatches)
{
    FaultPlan plan;
    // Skip 1 and count 2 for command 100: the first match passes, the next two are hit and the
    // fourth passes again. The request with command 0 uses up neither number.
    plan.Add({FaultKind::NoReply, 100, std::nullopt, 1, 2});
    plan.Add({FaultKind::WrongAddress, std::nullopt, 5});
    EXPECT_FALSE(plan.Next(RequestFor(1, 100)).NoReply) << "skipped";
    EXPECT_FALSE(plan.Next(RequestFor(1, 0)).NoReply) << "other command";
    EXPECT_TRUE(plan.Next(RequestFor(1, 100)).NoReply);
    EXPECT_TRUE(plan.Next(RequestFor(1, 100)).NoReply);
    EXPECT_FALSE(plan.Next(RequestFor(1, 100)).NoReply) << "count used up";
    EXPECT_FALSE(plan.Next(RequestFor(1, 100)).WrongAddress);
    EXPECT_TRUE(plan.Next(RequestFor(5, 100)).WrongAddress);
    EXPECT_TRUE(plan.Next(RequestFor(5, 0)).WrongAddress) << "uncounted rules last";
    plan.Clear();
    EXPECT_FALSE(plan.Next(RequestFor(5, 0)).WrongAddress);
}

TEST(FaultPlan, DelaysAddUp)
{
    FaultPlan plan;
    // Both rules match the first request, 30 + 70 = 100 ms. The second has a count of 1, so only
    // 30 ms remain afterwards.
    plan.Add({FaultKind::Delay, std::nullopt, std::nullopt, 0, -1, std::chrono::milliseconds(30)});
    plan.Add({FaultKind::Delay, std::nullopt, std::nullopt, 0, 1, std::chrono::milliseconds(70)});
    EXPECT_EQ(plan.Next(RequestFor(1, 0)).Delay, std::chrono::milliseconds(100));
    EXPECT_EQ(plan.Next(RequestFor(1, 0)).Delay, std::chrono::milliseconds(30));
}

} // namespace
} // namespace kvsim
