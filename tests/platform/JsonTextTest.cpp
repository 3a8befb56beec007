/*
 * Checks how free text becomes a quoted JSON string and how a member name becomes a JSON key, each
 * from a table.
 */
#include "platform/JsonText.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonTextTest, AnyNameGivesAValidJsonString)
{
    const struct {
        std::string Text;
        std::string Json;
    } cases[] = {
        {"KV-430   v.1.05", "\"KV-430   v.1.05\""},
        {"KV-43\xC5\xA1", "\"KV-43\xC5\xA1\""},
        {"KV-43\xC5", "\"KV-43\xEF\xBF\xBD\""}, // half a letter, as a byte-cut name ends
        {"a\"b\\c\n\x01", "\"a\\\"b\\\\c\\u000a\\u0001\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JsonString(c.Text), c.Json);
}

TEST(JsonTextTest, KeysAreSnakeCase)
{
    // In these rows an underscore goes in only where a capital follows a small letter, so AIN0
    // gives ain0 and AinRange7 gives ain_range7.
    const std::pair<const char *, const char *> cases[] = {
        {"Address", "address"},
        {"BaudCode", "baud_code"},
        {"AinRange7", "ain_range7"},
        {"DoutNegation", "dout_negation"},
        {"AIN0", "ain0"},
        {"name", "name"},
    };
    for (const auto &[name, key] : cases)
        EXPECT_EQ(JsonKey(name), key);
}

} // namespace
