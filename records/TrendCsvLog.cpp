/*
 * Formats analog samples as CSV lines and appends them to a file whose columns are fixed by the
 * first sample. A sample passes through TrendCsvRow to the line file, preceded once by the header;
 * a failed tick passes through TrendCsvGapRow. Columns also serves as the sign that the header is
 * out, so Open and Attach both reset it together with the line count.
 */
#include "records/TrendCsvLog.h"

#include "module/ValueText.h"
#include "records/CsvLine.h"
#include "records/IsoTime.h"

#include <chrono>
#include <vector>

namespace {

// Every digit the module sends, with the places it reported.
constexpr int LoggedSignificantDigits = 10;

} // namespace

std::string TrendCsvHeader(int inputCount, const std::array<std::string, AnalogInputCount> &units)
{
    std::vector<std::string> fields{TrendCsvTimeColumn};
    for (int n = 0; n < inputCount; ++n)
        fields.push_back("AIN" + std::to_string(n) + " [" + units[static_cast<std::size_t>(n)] + "]");
    return CsvLine(fields);
}

std::string TrendCsvRow(const TTrendSample &sample, int inputCount)
{
    using namespace std::chrono;
    std::vector<std::string> fields{IsoLocalTime(system_clock::time_point(milliseconds(sample.TimeMs)))};
    for (int n = 0; n < inputCount; ++n) {
        const auto input = static_cast<std::size_t>(n);
        fields.push_back(
            ValueText(sample.Values[input], sample.Decimals[input], '.', LoggedSignificantDigits));
    }
    return CsvLine(fields);
}

std::string TrendCsvGapRow(std::int64_t timeMs, int inputCount)
{
    using namespace std::chrono;
    std::vector<std::string> fields{IsoLocalTime(system_clock::time_point(milliseconds(timeMs)))};
    // The time stays and the new fields are empty strings: with 4 inputs the row has 5 fields, as
    // wide as a sample row.
    fields.resize(static_cast<std::size_t>(inputCount) + 1);
    return CsvLine(fields);
}

bool TTrendCsvLog::Open(const std::filesystem::path &path)
{
    Columns = 0;
    Lines = 0;
    return File.Open(path, TLineFile::TMode::Replace);
}

void TTrendCsvLog::Attach(int descriptor)
{
    Columns = 0;
    Lines = 0;
    File.Attach(descriptor);
}

bool TTrendCsvLog::Write(const TTrendSample &sample, int inputCount,
                         const std::array<std::string, AnalogInputCount> &units)
{
    if (!File.IsOpen())
        return false;
    if (Columns == 0) {
        if (!File.WriteLine(TrendCsvHeader(inputCount, units)))
            return false;
        // Set only once the header is written, so that a failed header leaves the columns
        // undecided.
        Columns = inputCount;
    }
    // Uses Columns, not inputCount, so that every row stays as wide as the header.
    if (!File.WriteLine(TrendCsvRow(sample, Columns)))
        return false;
    ++Lines;
    return true;
}

bool TTrendCsvLog::WriteGap(std::int64_t timeMs)
{
    if (!File.IsOpen())
        return false;
    // No header means no known width; the skipped gap counts as success.
    if (Columns == 0)
        return true;
    if (!File.WriteLine(TrendCsvGapRow(timeMs, Columns)))
        return false;
    ++Lines;
    return true;
}
