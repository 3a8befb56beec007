/*
 * Checks by tables how integer text, range-limited bytes, and serial speed and parity codes are
 * converted. The text parsers answer with an empty optional when they refuse input, so a refusal
 * cannot be mistaken for a zero. The code conversions have no such answer: an unknown code or rate
 * yields a fixed fallback, which these tests pin down too.
 */
#include "platform/IntegerText.h"
#include "ui/config/ParseByteInRange.h"
#include "module/ConnectionConversions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(ParseInteger, AcceptsDecimalAndTheThreeHexNotations)
{
    // Hex text is taken as a 32-bit pattern, so $80000000 is the lowest negative value and
    // $FFFFFFFF is -1, while $2A0 is 2*256 + 10*16 = 672. The lowest value is written as a
    // subtraction because 2147483648 does not fit an int.
    const struct {
        std::string Text;
        std::int32_t Value;
    } cases[] = {
        {"0", 0},
        {"255", 255},
        {"   12", 12},
        {"+7", 7},
        {"-1", -1},
        {"007", 7},
        {"$FF", 255},
        {"$ff", 255},
        {"xFF", 255},
        {"X1a", 26},
        {"0xFF", 255},
        {"0X10", 16},
        {"  $2A0", 672},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$7FFFFFFF", 2147483647},
        {"$80000000", -2147483647 - 1},
        {"$FFFFFFFF", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ParseInteger(c.Text), std::optional<std::int32_t>(c.Value));
    }
}

TEST(ParseInteger, RejectsEverythingElse)
{
    // Leading spaces are accepted, but trailing spaces, a leading tab and a sign before a hex
    // prefix are not. Values beyond 32 bits fail instead of wrapping: $100000000 needs 33.
    for (const std::string text :
         {"",   "   ",  "12 ",   "1 2", "abc", "12a",        "-",           "+",         "- 5", "$", "x",
          "0x", "-$10", "+0x10", "$G",  "1.5", "2147483648", "-2147483649", "$100000000", "\t5", "５"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseInteger(text), std::nullopt);
    }
}

TEST(ParseByteInRange, KeepsTheRangeAndReturnsTheByte)
{
    EXPECT_EQ(ParseByteInRange("0", 0, 255), std::optional<std::uint8_t>(0));
    EXPECT_EQ(ParseByteInRange("0xFF", 0, 255), std::optional<std::uint8_t>(255));
    EXPECT_EQ(ParseByteInRange("256", 0, 255), std::nullopt);
    EXPECT_EQ(ParseByteInRange("-1", 0, 255), std::nullopt);
    // Both limits are inclusive, so with 5 to 10 the nearest refused values are 4 and 11.
    EXPECT_EQ(ParseByteInRange("4", 5, 10), std::nullopt);
    EXPECT_EQ(ParseByteInRange("11", 5, 10), std::nullopt);
    EXPECT_EQ(ParseByteInRange("12 ", 0, 255), std::nullopt);
}

TEST(ConnectionConversions, SpeedCodesGiveBaudAndTimeout)
{
    // The last three codes are unknown ones and give the same pair as code 4.
    const struct {
        int Code;
        std::int32_t Baud;
        std::int32_t Timeout;
    } cases[] = {
        {0, 600, 1000},  {1, 1200, 1000}, {2, 2400, 500},   {3, 4800, 500}, {4, 9600, 500},  {5, 19200, 500},
        {6, 38400, 500}, {7, 57600, 500}, {8, 115200, 500}, {9, 9600, 500}, {11, 9600, 500}, {-1, 9600, 500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(SpeedCodeToBaud(c.Code), c.Baud);
        EXPECT_EQ(SpeedCodeToTimeout(c.Code), c.Timeout);
    }
}

TEST(ConnectionConversions, BaudToSpeedCodeInvertsTheNineRates)
{
    for (int code = 0; code <= 8; ++code) {
        EXPECT_EQ(BaudToSpeedCode(static_cast<std::uint32_t>(SpeedCodeToBaud(code))), code);
    }
    // Rates must match exactly: even 9601 is not rounded to 9600, it just gets the fallback code
    // 4.
    for (std::uint32_t baud : {0u, 300u, 9601u, 230400u, 691200u}) {
        SCOPED_TRACE(baud);
        EXPECT_EQ(BaudToSpeedCode(baud), 4);
    }
}

TEST(ConnectionConversions, ParitySelectionToDriverCode)
{
    EXPECT_EQ(ParityCodeToDriver(0), 1); // "sudá", even
    EXPECT_EQ(ParityCodeToDriver(1), 2); // "lichá", odd
    EXPECT_EQ(ParityCodeToDriver(2), 0); // "žádná", none
    EXPECT_EQ(ParityCodeToDriver(3), 1);
    EXPECT_EQ(ParityCodeToDriver(-1), 1);
}
