/*
 * Checks how three bytes and a count of decimal places from a module become a double. Results are
 * compared exactly, so the order of the arithmetic counts too.
 */
#include "link/ModuleNumber.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct NumberCase {
    std::uint8_t Low, Middle, High, Places;
    double Expected;
};

TEST(DecodeModuleNumber, DecodesSignMagnitudeAndDecimalPlaces)
{
    // The bytes come lowest first: 0x39, 0x30, 0x00 is 0x3039 = 12345, and two places make 123.45.
    // Bit 7 of the high byte is the sign, which leaves 23 bits, at most 8388607.
    const NumberCase cases[] = {
        {0x39, 0x30, 0x00, 2, 123.45},
        {0x39, 0x30, 0x80, 2, -123.45},
        {0xFF, 0xFF, 0x7F, 0, 8388607.0},
        {0xFF, 0xFF, 0xFF, 0, -8388607.0},
        {0x10, 0x27, 0x00, 0x83, 10.0}, // bit 7 of places ignored
        {0xE8, 0x03, 0x00, 3, 1.0},
        // Two divisions by ten give 0.06999999999999999; one division by 100 would give 0.07.
        {0x07, 0x00, 0x00, 2, 0x1.1eb851eb851ebp-4},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeModuleNumber(c.Low, c.Middle, c.High, c.Places), c.Expected)
            << int(c.Low) << ' ' << int(c.Middle) << ' ' << int(c.High) << ' ' << int(c.Places);
}

TEST(DecodeModuleNumber, SignBitWithZeroMagnitudeIsNegativeZero)
{
    for (std::uint8_t places : {0, 3, 127}) {
        const double value = DecodeModuleNumber(0x00, 0x00, 0x80, places);
        EXPECT_EQ(value, 0.0);
        // Zero and negative zero compare equal, so the sign has to be asked for separately.
        EXPECT_TRUE(std::signbit(value));
    }
}

} // namespace
