/*
 * Checks the conversion of UTF-8 text to single-byte Windows-1250 and the layout in which a driver
 * message lands in an array of 32-bit entries. The text starts at entry 1 with one character per
 * entry, while entry 0 holds 0.
 */
#include "drivers/transport/DriverText.h"
#include "abi/DriverCode.h"
#include "abi/Windows1250.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(Windows1250, ConvertsCzechLettersAndReplacesTheRest)
{
    EXPECT_EQ(Utf8ToWindows1250("Příliš žluťoučký kůň"), "P\xF8\xED"
                                                         "li\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2");
    EXPECT_EQ(Utf8ToWindows1250("ŘŠŽ€"), "\xD8\x8A\x8E\x80");
    // E2 82 opens a three-byte sequence that lacks its last byte, and both bytes give a question
    // mark. A complete but unmappable character gives one.
    EXPECT_EQ(Utf8ToWindows1250("a\xE2\x82"), "a??"); // cut sequence
    EXPECT_EQ(Utf8ToWindows1250("中"), "?");
}

TEST(DriverText, FillsTheBufferFromEntryOne)
{
    std::array<std::int32_t, 1024> text;
    // Filling with -1 tells entries set to 0 from entries left alone.
    text.fill(-1);
    WriteTextBuffer(DriverCodeText(DriverCode::Ok), text.data());
    EXPECT_EQ(text[0], 0);
    // The literal is split because d is a hex digit and would otherwise be read as part of the
    // \xE1 escape.
    const std::string expected = "V po\xF8\xE1"
                                 "dku";
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(text[i + 1], static_cast<unsigned char>(expected[i])) << "entry " << i + 1;
    for (std::size_t i = expected.size() + 1; i < 100; ++i)
        EXPECT_EQ(text[i], 0);
    EXPECT_EQ(text[100], -1); // beyond the text area nothing is written
}

TEST(DriverText, CutsAt99CharactersAndNamesUnknownCodes)
{
    std::array<std::int32_t, 1024> text{};
    WriteTextBuffer(std::string(150, 'x'), text.data());
    EXPECT_EQ(text[99], 'x');
    EXPECT_EQ(text[0], 0);

    EXPECT_EQ(DriverCodeText(99), "Neznámý chybový kód");
    EXPECT_EQ(DriverCodeText(-5), "Neznámý chybový kód");
    for (std::int32_t code = 0; code <= DriverCode::DeviceMapUnusable; ++code)
        EXPECT_NE(DriverCodeText(code), "Neznámý chybový kód") << code;
}

} // namespace
