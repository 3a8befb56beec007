#include "link/ModuleNumber.h"

double DecodeModuleNumber(std::uint8_t low, std::uint8_t middle, std::uint8_t high, std::uint8_t places)
{
    const double magnitude = ((high & 0x7F) * 256.0 + middle) * 256.0 + low;
    double value = (high & 0x80) != 0 ? -magnitude : magnitude;
    // Successive divisions, not one by 10^n: the module's own readings round this way.
    for (int i = 0; i < (places & 0x7F); ++i)
        value /= 10.0;
    return value;
}
