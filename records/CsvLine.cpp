/*
 * Builds a CSV row, quoting just the fields that need it: a"b becomes "a""b", while a plain or
 * empty field is copied as it is.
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
