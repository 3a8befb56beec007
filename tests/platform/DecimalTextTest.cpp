/*
 * Checks ParseDecimal against a table of texts, each with its separator and the number expected,
 * or nullopt for a refusal. The whole text has to form one finite decimal number, with blanks
 * allowed only around it.
 */
#include "platform/DecimalText.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseDecimal, ReadsOnlyTheRegionalSeparator)
{
    const struct {
        const char *Text;
        char Separator;
        std::optional<double> Value;
    } cases[] = {
        {"10,0", ',', 10.0},
        {"10.0", '.', 10.0},
        {"9.5", ',', std::nullopt},
        {"9,5", '.', std::nullopt},
        {"15", ',', 15.0},
        {"0,5", ',', 0.5},
        {",5", ',', 0.5},
        {"5,", ',', 5.0},
        {"-1,25", ',', -1.25},
        {"+2", ',', 2.0},
        {" 19,5 ", ',', 19.5},
        {"1E1", ',', 10.0},
        {"2,5e-1", ',', 0.25},
        {"", ',', std::nullopt},
        {"  ", ',', std::nullopt},
        {",", ',', std::nullopt},
        {"1,2,3", ',', std::nullopt},
        {"1 000", ',', std::nullopt},
        {"1E", ',', std::nullopt},
        {"0x10", ',', std::nullopt},
        {"inf", ',', std::nullopt},
        {"nan", ',', std::nullopt},
        {"1e999", ',', std::nullopt},
        {"--1", ',', std::nullopt},
        {"10 V", ',', std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.Text << "\" with '" << c.Separator << "'");
        // Exact comparison works because each expected number, such as 19.5 or -1.25, has an exact
        // binary form.
        EXPECT_EQ(ParseDecimal(c.Text, c.Separator), c.Value);
    }
}

} // namespace
