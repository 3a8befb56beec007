#pragma once

#include <optional>
#include <string_view>

// A decimal number as the user types it, with the regional decimal separator: optional blanks
// around it, an optional sign, digits with at most one separator, and an optional exponent
// (E or e, optional sign, digits). The other separator, thousands grouping, hexadecimal, "inf"
// and "nan" are not numbers, nor is a value beyond the range of a double.
std::optional<double> ParseDecimal(std::string_view text, char decimalSeparator);
