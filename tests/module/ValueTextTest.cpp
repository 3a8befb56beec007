#include "link/ModuleNumber.h"
#include "module/ValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ValueText, FollowsTheRoundingAndLayoutRules)
{
    const struct {
        double Value;
        int Decimals;
        const char *Point;
        const char *Comma;
    } cases[] = {
        {12.345, 3, "12.345", "12,345"},
        {-12.345, 3, "-12.345", "-12,345"},
        {12.3456, 4, "12.3460", "12,3460"},       // five significant digits, then padded
        {12.34, 3, "12.340", "12,340"},
        {-0.0, 2, "0.00", "0,00"},                // no minus on zero
        {-0.004, 2, "0.00", "0,00"},              // nor on a value that rounds to zero
        {123456, 0, "1.2346E5", "1,2346E5"},      // six integer digits: scientific
        {100000, 0, "1E5", "1E5"},                // trailing zeros dropped
        {99999.5, 0, "1E5", "1E5"},               // rounding carries into a sixth digit
        {99999.4, 2, "99999.00", "99999,00"},     // five digits, then padded
        {99999.4, 0, "99999", "99999"},
        {0.125, 2, "0.13", "0,13"},               // half away from zero
        {-0.125, 2, "-0.13", "-0,13"},
        {2.5, 0, "3", "3"},
        {0.000012345, 18, "0.000012345000000000", "0,000012345000000000"},
        {1.5, 40, "1.500000000000000000", "1,500000000000000000"}, // places capped at 18
        {7, 0, "7", "7"},
        {0.6, 0, "1", "1"},
        {0.4, 0, "0", "0"},
        {9.99996, 4, "10.0000", "10,0000"},      // the carry moves the significant digits
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Value << " with " << c.Decimals);
        EXPECT_EQ(ValueText(c.Value, c.Decimals, '.'), c.Point);
        EXPECT_EQ(ValueText(c.Value, c.Decimals, ','), c.Comma);
    }
}

TEST(ValueText, ShowsModuleNumbersAsTheMonitorDoes)
{
    // The monitor narrows each value to a 32-bit float before it is written.
    const auto shown = [](std::uint8_t low, std::uint8_t middle, std::uint8_t high, std::uint8_t places) {
        const float value = static_cast<float>(DecodeModuleNumber(low, middle, high, places));
        return ValueText(value, places & 0x7F, ',');
    };
    EXPECT_EQ(shown(0x39, 0x30, 0x00, 3), "12,345");
    EXPECT_EQ(shown(0x39, 0x30, 0x80, 3), "-12,345");
    EXPECT_EQ(shown(0x40, 0xE2, 0x01, 4), "12,3460");
    EXPECT_EQ(shown(0x00, 0x00, 0x80, 2), "0,00");
    EXPECT_EQ(shown(0x40, 0xE2, 0x01, 0), "1,2346E5");
    const float amperes = static_cast<float>(DecodeModuleNumber(0xD2, 0x04, 0x00, 5));
    EXPECT_EQ(ValueText(amperes * 1000.0f, 3, ','), "12,340");
}

TEST(ValueText, TakesMoreSignificantDigitsWhenAsked)
{
    const struct {
        double Value;
        int Decimals;
        const char *Text;
    } cases[] = {
        {1234567.5, 3, "1234567,500"}, // five digits would give 1,2346E6
        {12.3456789, 6, "12,345679"},
        {9999999999.4, 0, "9999999999"},
        {9999999999.5, 0, "1E10"},
        {123456789012.0, 0, "1,23456789E11"},
        {0.012345f, 6, "0,012345"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(ValueText(c.Value, c.Decimals, ',', 10), c.Text);
    }
}

} // namespace
