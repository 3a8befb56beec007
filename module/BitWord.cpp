/*
 * Reads and builds 32-bit words held as four bytes, with PlaceOfBit as the one mapping in both
 * directions; k must lie in 0..31, as it leads straight to an array index.
 */
#include "module/BitWord.h"

std::string BitText(std::uint8_t value, int bit)
{
    // The range is tested before the shift, because shifting by a negative count is undefined.
    const bool set = bit >= 0 && bit < BitsPerWordByte && ((value >> bit) & 1) != 0;
    return set ? "1" : "0";
}

std::string WordBitText(const TBitWord &word, int k)
{
    const TBitPlace place = PlaceOfBit(k);
    return BitText(word[static_cast<std::size_t>(place.Column)], place.Row);
}

bool WordBit(const TBitWord &word, int k)
{
    const TBitPlace place = PlaceOfBit(k);
    return ((word[static_cast<std::size_t>(place.Column)] >> place.Row) & 1) != 0;
}

// Bits 0 and 13 alone give the bytes 1, 32, 0, 0, since bit 13 is bit 5 of the second byte.
TBitWord WordOfBits(const std::array<bool, BitWordBits> &bits)
{
    TBitWord word{};
    for (int k = 0; k < BitWordBits; ++k) {
        const TBitPlace place = PlaceOfBit(k);
        if (bits[static_cast<std::size_t>(k)])
            word[static_cast<std::size_t>(place.Column)] |= static_cast<std::uint8_t>(1u << place.Row);
    }
    return word;
}
