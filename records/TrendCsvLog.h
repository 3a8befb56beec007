#pragma once

#include "records/LineFile.h"
#include "records/TrendBuffer.h"

#include <cstddef>
#include <filesystem>
#include <string>

// The header and a line of the trend log: the time (ISO 8601, local, with the offset from UTC)
// and one column per present input, "AIN<n> [unit]" in the header, plain numbers in the cells.
// Numbers carry a decimal point whatever the regional settings, so that the file reads the same
// everywhere. kvctl writes its analog readings the same way.
inline constexpr const char *TrendCsvTimeColumn = "Čas";
std::string TrendCsvHeader(int inputCount, const std::array<std::string, AnalogInputCount> &units);
std::string TrendCsvRow(const TTrendSample &sample, int inputCount);
// A tick that read nothing: its time and empty cells, so that the gap shows in a spreadsheet.
std::string TrendCsvGapRow(std::int64_t timeMs, int inputCount);

// The trend written to a chosen file as it comes, a line per tick, each on the disk as soon as
// it is written.
class TTrendCsvLog {
public:
    // Starts the file afresh; the header follows with the first sample.
    bool Open(const std::filesystem::path &path);
    // Writes to a descriptor that stays open, such as standard output.
    void Attach(int descriptor);
    bool IsOpen() const { return File.IsOpen(); }
    // The inputs and units of the first sample fix the columns of the file.
    bool Write(const TTrendSample &sample, int inputCount,
               const std::array<std::string, AnalogInputCount> &units);
    // A failed tick, once the columns are known; before the first sample nothing is written.
    bool WriteGap(std::int64_t timeMs);
    void Close() { File.Close(); }
    std::size_t LinesWritten() const { return Lines; }
    const std::string &ErrorText() const { return File.ErrorText(); }

private:
    TLineFile File;
    int Columns = 0; // inputs, once the header is written
    std::size_t Lines = 0;
};
