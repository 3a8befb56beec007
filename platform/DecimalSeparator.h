#pragma once

#include <optional>

// The decimal separator of the user's regional settings (a comma under Czech settings).
char DecimalSeparator();
// Tests fix the separator; no value returns to the regional settings.
void SetDecimalSeparator(std::optional<char> separator);
