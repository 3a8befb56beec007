/*
 * Checks the conversion between strings and the buffers drivers use for text, which hold one
 * Windows-1250 character per 32-bit entry. TextFromBuffer reads a buffer and TextToBuffer writes
 * one; the last test runs both in turn. The strings in the program are UTF-8, so one letter may
 * take several bytes there but takes one entry in the buffer.
 */
#include "link/TextBuffer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

// Entries after the given ones stay zero and so end the text. The list must not be longer than the
// buffer.
TTextBuffer BufferOf(std::initializer_list<std::int32_t> entries)
{
    TTextBuffer buffer{};
    std::copy(entries.begin(), entries.end(), buffer.begin());
    return buffer;
}

std::string Repeated(const std::string &piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

struct FromBufferCase {
    const char *Name;
    TTextBuffer Buffer;
    std::string Expected;
};

// Fills without a zero in front or between, so only the length limit can end the text. The count
// must fit the buffer.
TTextBuffer AllNonZero(int entries)
{
    TTextBuffer buffer{};
    std::fill_n(buffer.begin(), entries, 'a');
    return buffer;
}

TEST(TextFromBuffer, ReadsTheTextAsTheDriversWriteIt)
{
    // A zero in entry 0 is passed over, while a later zero ends the text, so the z after it is
    // dropped. Of each entry the low byte is taken: 0x141 gives 0x41, the letter A, and 0x7F62
    // gives 0x62, the letter b.
    const FromBufferCase cases[] = {
        {"zero entry 0 is skipped", BufferOf({0, 'a', 'b', 'c', 0, 'z'}), "abc"},
        {"text from entry 0", BufferOf({'x', 0, 'y'}), "x"},
        {"empty", TTextBuffer{}, ""},
        {"only the low byte counts", BufferOf({0x141, 0x7F62}), "Ab"},
        {"at most 100 characters", AllNonZero(121), Repeated("a", 100)},
        {"Windows-1250 letters", BufferOf({0, 0xE8, 0xE1, 0x9A}), "čáš"},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(TextFromBuffer(testCase.Buffer), testCase.Expected) << testCase.Name;
}

TEST(TextToBuffer, EmptyTextClearsTheTextEntries)
{
    TTextBuffer buffer;
    // Starting from -1 shows that the entries are really cleared and not just left at zero.
    buffer.fill(-1);
    EXPECT_EQ(TextToBuffer("", buffer), 0);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(buffer[i], 0) << i;
}

TEST(TextToBuffer, WritesFromEntryOneAndCutsAt99Characters)
{
    // With 120 characters the text is longer than the limit. Character j - 1 goes to entry j, so
    // the last one kept is character 98 in entry 99.
    const std::string text = Repeated("0123456789", 12);
    TTextBuffer buffer;
    buffer.fill(-1);
    EXPECT_EQ(TextToBuffer(text, buffer), 0);
    EXPECT_EQ(buffer[0], 0);
    for (int j = 1; j <= 99; ++j)
        EXPECT_EQ(buffer[j], text[j - 1]) << j;
}

TEST(TextToBuffer, StoresWindows1250CodesAsNonNegativeEntries)
{
    TTextBuffer buffer{};
    TextToBuffer("á", buffer);
    // The letter is 0xE1 in Windows-1250. Taken as a signed char it would be stored as -31 instead
    // of 225.
    EXPECT_EQ(buffer[1], 225);
    EXPECT_EQ(buffer[2], 0);
}

TEST(TextToBuffer, CzechTextSurvivesTheRoundTripCutTo99Characters)
{
    TTextBuffer buffer{};
    const std::string text = "Příliš žluťoučký kůň úpěl ďábelské ódy – chyba komunikace";
    TextToBuffer(text, buffer);
    EXPECT_EQ(TextFromBuffer(buffer), text);

    // The limit counts characters, not UTF-8 bytes: 120 letters of two bytes each are cut to 99
    // whole letters.
    TextToBuffer(Repeated("ř", 120), buffer);
    EXPECT_EQ(TextFromBuffer(buffer), Repeated("ř", 99));
}

} // namespace
