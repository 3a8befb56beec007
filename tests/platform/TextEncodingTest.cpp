/*
 * Checks the conversion between Windows-1250 and UTF-8, the UTF-8 validity test, case folding and
 * cutting text by characters. The code page table is compared with iconv one byte at a time, so a
 * wrong entry cannot hide behind a round trip that merely agrees with itself. The remaining tests
 * work on literal strings, many with hex escapes where the exact bytes matter.
 */
#include "platform/TextEncoding.h"

#include "abi/Windows1250.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <optional>

namespace {

// glibc's own conversion, as an independent reference for the code page table.
std::optional<std::string> IconvToUtf8(const std::string &cp1250)
{
    // The target encoding comes first and the source second. Failure is reported as -1 cast to the
    // handle type, not as null.
    iconv_t converter = ::iconv_open("UTF-8", "CP1250");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string in = cp1250;
    // A Windows-1250 character takes at most three bytes in UTF-8, so four per input byte cannot
    // run out.
    std::string out(in.size() * 4, '\0');
    char *inPointer = in.data();
    char *outPointer = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const auto result = ::iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    ::iconv_close(converter);
    if (result == static_cast<std::size_t>(-1)) {
        return std::nullopt;
    }
    // iconv lowers outLeft by what it wrote: for "a" that leaves 3 of 4, so the result is one byte
    // long.
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

TEST(TextEncoding, Cp1250AgreesWithIconvForEveryAssignedByte)
{
    // "a" is assigned in the code page, so an empty result here means that the converter is
    // missing, not that a byte has no character.
    if (!IconvToUtf8("a")) {
        GTEST_SKIP() << "iconv has no CP1250";
    }
    int compared = 0;
    for (int code = 1; code < 256; ++code) {
        const std::string byte(1, static_cast<char>(code));
        const auto expected = IconvToUtf8(byte);
        // iconv refuses the bytes that the code page leaves unassigned, and they are not compared.
        if (!expected) {
            continue;
        }
        ++compared;
        EXPECT_EQ(Windows1250ToUtf8(byte), *expected) << "byte " << code;
        EXPECT_EQ(Utf8ToWindows1250(*expected), byte) << "byte " << code;
    }
    // 255 codes less the five unassigned ones (0x81, 0x83, 0x88, 0x90, 0x98). The exact count also
    // keeps the test from passing when the loop skipped too much.
    EXPECT_EQ(compared, 250);
}

TEST(TextEncoding, EveryByteSurvivesARoundTrip)
{
    // Unlike the comparison with iconv, this includes 0 and the unassigned bytes, which must
    // therefore map to valid characters of their own.
    std::string all;
    for (int code = 0; code < 256; ++code) {
        all += static_cast<char>(code);
    }
    const auto utf8 = Windows1250ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(Utf8ToWindows1250(utf8), all);
}

TEST(TextEncoding, CzechTextConvertsBothWays)
{
    // The literal is split after \x9A because a hex escape takes every hex digit that follows, and
    // the "e" of "est" is one.
    const std::string cp1250 = "P\xF8ipojen\xED modulu \xE8\xEDslo \x9A"
                               "est \x8E\xC1";
    const std::string utf8 = "Připojení modulu číslo šest ŽÁ";
    EXPECT_EQ(Windows1250ToUtf8(cp1250), utf8);
    EXPECT_EQ(Utf8ToWindows1250(utf8), cp1250);
}

TEST(TextEncoding, WhatHasNoCodeBecomesAQuestionMark)
{
    // One mark stands for one character, whatever its length in bytes: the four-byte emoji gives a
    // single "?".
    EXPECT_EQ(Utf8ToWindows1250("€ ✓ 日本 😀 ß"), "\x80 ? ?? ? \xDF");
    // 0xFF can never start a character and 0xC3 lacks its second byte; each gives one mark.
    EXPECT_EQ(Utf8ToWindows1250("a\xFF"
                                "b\xC3"),
              "a?b?");
}

TEST(TextEncoding, ValidUtf8IsRecognisedStrictly)
{
    struct Case {
        const char *bytes;
        bool valid;
    };
    // The last two valid multi-byte rows are U+1F600 and U+10FFFF, the highest code point. The
    // refused rows are raw Windows-1250, a lone continuation byte, two cut sequences, two overlong
    // forms, a surrogate, a value above U+10FFFF and a five-byte form.
    const Case cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"Připojení", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"P\xF8ipojen\xED", false},
        {"\x80", false},
        {"\xC5", false},
        {"\xE2\x82", false},
        {"\xC0\x80", false},
        {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xF8\x88\x80\x80\x80", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(TextEncoding, FoldCaseMatchesUpperAndLowerLetters)
{
    struct Case {
        const char *upper;
        const char *lower;
    };
    const Case cases[] = {
        {"PŘIPOJENÍ", "připojení"},
        {"ČÍSLO PORTU", "číslo portu"},
        {"ŘADIČ EUART", "řadič euart"},
        {"ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ", "áčďéěíňóřšťúůýž"},
        {"ĹĽŔŐŰĄĘŁŃŚŹŻ", "ĺľŕőűąęłńśźż"},
        {"ÄÖÜ ÀÇÈ Ÿ", "äöü àçè ÿ"},
        {"ΑΒΓΆΏ", "αβγάώ"},
        {"ПРИВЕТ ЁЇ", "привет ёї"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FoldCaseUtf8(c.upper), c.lower) << c.upper;
        // Folding text that is already folded must change nothing.
        EXPECT_EQ(FoldCaseUtf8(c.lower), c.lower) << c.lower;
    }
}

TEST(TextEncoding, FoldCaseLeavesOtherCharactersAlone)
{
    // × and ÷ lie 0x20 apart, just as the upper and lower letters around them do, so folding that
    // range by a plain offset would turn one into the other.
    EXPECT_EQ(FoldCaseUtf8("× ÷ 0-9 ß ı [x]"), "× ÷ 0-9 ß ı [x]");
    // A byte that is not UTF-8 is kept as it is, and the letters on both sides of it are still
    // folded.
    EXPECT_EQ(FoldCaseUtf8("A\xF8"
                           "B"),
              "a\xF8"
              "b");
}

TEST(TextEncoding, ShorteningCountsCharactersNotBytes)
{
    const struct {
        std::string Text;
        std::size_t Count;
        std::string Prefix;
    } cases[] = {
        {"KV-430   v.1.05", 6, "KV-430"},
        {"KV-43\xC5\xA1  v.1.05", 6, "KV-43\xC5\xA1"}, // a two-byte letter last
        {"\xC4\x8D\xC5\x99\xC5\xBE", 2, "\xC4\x8D\xC5\x99"},
        {"KV", 6, "KV"},
        {"KV-43\x9A  ", 6, "KV-43\x9A"}, // a stray byte counts as one
        {"", 6, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Utf8Prefix(c.Text, c.Count), c.Prefix) << c.Text;
        // A cut inside a character would turn valid text invalid. The row with the stray byte
        // stays invalid because that byte lies within the prefix.
        EXPECT_EQ(IsValidUtf8(Utf8Prefix(c.Text, c.Count)), IsValidUtf8(c.Text)) << c.Text;
    }
}

TEST(TextEncoding, BytesThatAreNotUtf8BecomeReplacementCharacters)
{
    EXPECT_EQ(ValidUtf8("KV-43\xC5\xA1"), "KV-43\xC5\xA1");
    EXPECT_EQ(ValidUtf8("KV-43\xC5"), "KV-43\xEF\xBF\xBD");
    // Each byte of the overlong pair gets its own U+FFFD, and the "x" after it survives.
    EXPECT_EQ(ValidUtf8("\xC0\xAFx\xFF"), "\xEF\xBF\xBD\xEF\xBF\xBDx\xEF\xBF\xBD");
    EXPECT_TRUE(IsValidUtf8(ValidUtf8("\xED\xA0\x80\xF4\x90\x80\x80")));
}
