/*
 * Writes and reads single CSV lines. CsvLine joins fields quoted by CsvField, and CsvFieldsOf
 * undoes this in one pass that tracks whether it is inside quotes.
 */
#include "records/CsvLine.h"

std::string CsvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string CsvLine(const std::vector<std::string> &fields)
{
    std::string line;
    for (std::size_t n = 0; n < fields.size(); ++n) {
        if (n > 0)
            line += CsvSeparator;
        line += CsvField(fields[n]);
    }
    return line;
}

std::vector<std::string> CsvFieldsOf(std::string_view line)
{
    // Starts with one field, so an empty line yields one empty field and "a," yields two.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t n = 0; n < line.size(); ++n) {
        const char c = line[n];
        // Must precede the toggle below: "a""b" in quotes reads as a"b.
        if (quoted && c == '"' && n + 1 < line.size() && line[n + 1] == '"') {
            fields.back() += '"';
            ++n;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == CsvSeparator && !quoted) {
            fields.emplace_back();
        } else if (c != '\r' || quoted) {
            fields.back() += c;
        }
    }
    return fields;
}
