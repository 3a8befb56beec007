/*
 * Checks that the JSON reader returns typed values from a valid text and refuses malformed or too
 * deeply nested ones.
 */
#include "records/JsonValue.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonValueTest, ReadsWhatTheJournalWritesAndRefusesTheRest)
{
    const auto line = TJsonValue::Parse(
        R"( {"format":2,"tag":"PT-\"1\"\u00e9\ud83d\ude00","n":-1.5e2,"a":[{"x":true},null,[]],"o":{}} )");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->StringOf("tag"), "PT-\"1\"é😀");
    EXPECT_EQ(line->NumberOf("n"), -150.0);
    EXPECT_EQ(line->NumberOf("format"), 2.0);
    ASSERT_EQ(line->Member("a")->Items().size(), 3u);
    EXPECT_EQ(line->Member("a")->Items()[0].Member("x")->Kind(), TJsonValue::TKind::Boolean);
    EXPECT_EQ(line->Member("missing"), nullptr);
    EXPECT_EQ(line->StringOf("n", "fallback"), "fallback") << "a number is not a text";

    for (const char *bad : {"", "{", "{\"a\":}", "{\"a\":1,}", "{\"a\":1} x", "[1 2]", "{a:1}", "\"\\x\"",
                            "\"\\ud800\"", "01", "1.", "-", "{\"a\":\"\t\"}", "tru"})
        EXPECT_FALSE(TJsonValue::Parse(bad)) << bad;
    // Sixty nested lists are accepted and a hundred refused, though both texts are balanced.
    EXPECT_FALSE(TJsonValue::Parse(std::string(100, '[') + std::string(100, ']'))) << "nested too deep";
    EXPECT_TRUE(TJsonValue::Parse(std::string(60, '[') + std::string(60, ']')));
}

} // namespace
