/*
 * Checks how the 32 bits of a four-byte word map to the four columns of eight values in which the
 * windows show it. Tables of words and expected texts go through the place, bit and text
 * functions, and the last test goes the other way, from ticked outputs to a word.
 */
#include "module/BitWord.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

TEST(BitWord, BitTextIsOneOnlyForASetBitOfTheByte)
{
    const struct {
        std::uint8_t Value;
        int Bit;
        const char *Text;
    } cases[] = {
        {0x80, 7, "1"},  {0x80, 6, "0"},  {0x01, 0, "1"},
        {0x01, 1, "0"},  {0x00, 0, "0"},  {0xFF, 8, "0"}, // above bit 7 there is nothing to show
        {0xFF, 31, "0"}, {0xFF, -1, "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << int(c.Value) << " bit " << c.Bit);
        EXPECT_EQ(BitText(c.Value, c.Bit), c.Text);
    }
}

// The word as the windows show it: one string per column, its eight values top to bottom.
std::array<std::string, 4> Shown(const TBitWord &word)
{
    std::array<std::string, 4> columns;
    // Values are only appended, so a column reads top to bottom because k rises; the loop must not
    // run in another order.
    for (int k = 0; k < BitWordBits; ++k)
        columns[static_cast<std::size_t>(PlaceOfBit(k).Column)] += WordBitText(word, k);
    return columns;
}

// 0x74 is 0111 0100 in binary; read from bit 0 upwards it gives 00101110, the text expected in
// column 0.
TEST(BitWord, EachDataByteFillsOneColumnFromItsLowestBitDown)
{
    const struct {
        TBitWord Word;
        std::array<std::string, 4> Columns;
    } cases[] = {
        {{0x01, 0x00, 0x00, 0x80}, {"10000000", "00000000", "00000000", "00000001"}},
        {{0xFF, 0x00, 0xA5, 0x00}, {"11111111", "00000000", "10100101", "00000000"}},
        {{0x00, 0x01, 0x00, 0x80}, {"00000000", "10000000", "00000000", "00000001"}},
        {{0x74, 0x00, 0x00, 0x00}, {"00101110", "00000000", "00000000", "00000000"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Shown(c.Word), c.Columns);
        for (int k = 0; k < BitWordBits; ++k)
            EXPECT_EQ(WordBit(c.Word, k), WordBitText(c.Word, k) == "1") << "bit " << k;
    }
}

// Output k lands in byte k / 8 at bit k % 8: 9 gives 0x02 in byte 1, and 23 gives 0x80 in byte 2.
TEST(BitWord, TickedOutputsBuildTheWord)
{
    const struct {
        std::initializer_list<int> Ticked;
        TBitWord Word;
    } cases[] = {
        {{}, {0x00, 0x00, 0x00, 0x00}},
        {{31}, {0x00, 0x00, 0x00, 0x80}},
        {{0, 9, 23}, {0x01, 0x02, 0x80, 0x00}},
        {{7, 8, 16, 24}, {0x80, 0x01, 0x01, 0x01}},
    };
    for (const auto &c : cases) {
        // The braces clear the array, so an output that is not ticked counts as false.
        std::array<bool, BitWordBits> bits{};
        for (const int k : c.Ticked)
            bits[static_cast<std::size_t>(k)] = true;
        EXPECT_EQ(WordOfBits(bits), c.Word);
    }
    std::array<bool, BitWordBits> all;
    all.fill(true);
    EXPECT_EQ(WordOfBits(all), (TBitWord{0xFF, 0xFF, 0xFF, 0xFF}));
}

} // namespace
