/*
 * Checks how numbered places in a text are filled from a list of values, counted from one.
 */
#include "platform/Translate.h"

#include <gtest/gtest.h>

namespace {

TEST(TranslateTest, ArgumentsFillTheirPlacesAsQtFillsThem)
{
    // A place beyond the list stays as written: with one value %2 is left alone, as is a percent
    // sign without a digit.
    const struct {
        const char *Text;
        std::initializer_list<std::string_view> Values;
        const char *Filled;
    } cases[] = {
        {"skupiny %2 (sudo adduser $USER %2) pro %1",
         {"/dev/ttyS0", "dialout"},
         "skupiny dialout (sudo adduser $USER dialout) pro /dev/ttyS0"},
        {"%1 %3", {"a", "b", "c"}, "a c"},
        {"100 % a %2", {"x"}, "100 % a %2"},
        {"%1", {"%2"}, "%2"}, // a value is not filled again
        {"konec %", {"x"}, "konec %"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FillArguments(c.Text, c.Values), c.Filled) << c.Text;
}

} // namespace
