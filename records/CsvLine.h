#pragma once

#include <string>
#include <string_view>
#include <vector>

// One line of a CSV file as RFC 4180 has it: fields separated by commas, a field that holds a
// comma, a quote or a line break quoted with its quotes doubled. No line break at the end.
inline constexpr char CsvSeparator = ',';
std::string CsvField(std::string_view text);
std::string CsvLine(const std::vector<std::string> &fields);
// The fields of such a line, quotes taken off; a line break inside quotes is not expected.
std::vector<std::string> CsvFieldsOf(std::string_view line);
