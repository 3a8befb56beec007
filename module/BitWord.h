#pragma once

#include <array>
#include <cstdint>
#include <string>

// A word of 32 digital inputs, digital outputs or status bits as it travels in data bytes
// D1..D4: bit k is bit k mod 8 of D(k div 8 + 1).
using TBitWord = std::array<std::uint8_t, 4>;
inline constexpr int BitWordBits = 32;
inline constexpr int BitsPerWordByte = 8;

// Where the windows show bit k: four columns of eight, bits 8c..8c+7 top to bottom in column c.
struct TBitPlace {
    int Column;
    int Row;
};
constexpr TBitPlace PlaceOfBit(int k)
{
    return {k / BitsPerWordByte, k % BitsPerWordByte};
}

// "1" when the bit (0 = least significant) of the byte is set; "0" when it is clear and for
// any bit outside 0..7.
std::string BitText(std::uint8_t value, int bit);
// The text shown for bit k (0..31) of the word.
std::string WordBitText(const TBitWord &word, int k);
bool WordBit(const TBitWord &word, int k);
// The word with exactly the given bits set, e.g. the outputs whose boxes are ticked.
TBitWord WordOfBits(const std::array<bool, BitWordBits> &bits);
