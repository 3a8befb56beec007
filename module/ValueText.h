#pragma once

#include <string>

// A module value as the windows show it: rounded half away from zero to at most
// `significantDigits` significant digits and at most `decimals` places (capped at 18), then
// written with exactly that many places, or in scientific form (1.2346E5) when more digits than
// that would stand before the separator. A value that rounds to zero has no minus sign. The
// analog monitor shows five significant digits, the calibration dialog's live reading ten.
inline constexpr int MonitorSignificantDigits = 5;
std::string ValueText(double value, int decimals, char decimalSeparator,
                      int significantDigits = MonitorSignificantDigits);
