/*
 * Labels status register bits; any number without a case, even a negative one, gives "---".
 */
#include "module/StatusBits.h"

std::string StatusBitName(int k)
{
    switch (k) {
    case 1:
        return "FN";
    case 2:
        return "PRF";
    case 4:
        return "PWR";
    case 5:
        return "RST";
    case 6:
        return "ERR24";
    default:
        return "---";
    }
}
