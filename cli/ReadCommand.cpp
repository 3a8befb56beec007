/*
 * Reads the analog inputs, digital inputs or status register of a module, once or as a stream, and
 * shows each reading as text or JSON. RunRead checks the options, connects and picks one Reader.
 * For each reading Next asks the module and keeps the values, then WriteCsv makes a row of what
 * was kept, so they must be called in that order, with OpenCsv before the first row. The stream
 * ends at the count, on Ctrl-C, on a failed reading or when standard output fails; a failing CSV
 * file only stops the CSV.
 */
#include "Commands.h"
#include "Connection.h"
#include "ExitCode.h"
#include "Interrupt.h"

#include "platform/JsonText.h"

#include "link/LinkErrorString.h"
#include "link/ModuleCatalogue.h"
#include "module/AnalogMonitorTick.h"
#include "module/ModuleExchange.h"
#include "module/StatusBits.h"
#include "module/ValueText.h"
#include "module/WordExchange.h"
#include "records/CsvLine.h"
#include "records/IsoTime.h"
#include "records/LineFile.h"
#include "records/TrendCsvLog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <locale>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::system_clock;
// The longest sleep between two looks at the interrupt flag while waiting for the next reading.
constexpr std::chrono::milliseconds InterruptSlice{50};

char RegionalSeparator()
{
    try {
        // The empty name selects the locale of the user's environment; the constructor throws when
        // the system does not know that locale, and a point is used then.
        return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
    } catch (const std::exception &) {
        return '.';
    }
}

std::int64_t MillisecondsOf(Clock::time_point when)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

std::string WordHex(const TBitWord &word)
{
    char text[11];
    // The highest byte is printed first: bytes 01 02 03 04 in word[0] to word[3] give 0x04030201.
    // Ten characters and the terminating zero fill the buffer.
    std::snprintf(text, sizeof text, "0x%02X%02X%02X%02X", word[3], word[2], word[1], word[0]);
    return text;
}

// One reading: the line shown and the JSON members after the time, or the driver's code.
struct TReading {
    // Zero marks a good reading; with any other code Line and Json stay empty.
    std::uint8_t ErrorCode = 0;
    std::string Line;
    std::string Json;
};

bool OpenLog(TLineFile &file, const std::string &path)
{
    if (path == "-") {
        file.Attach(STDOUT_FILENO);
        return true;
    }
    return file.Open(path, TLineFile::TMode::Replace);
}

// Takes the readings and keeps their CSV file, in the trend log's convention: local ISO 8601
// time, one column of plain numbers per value with its unit in the header, and a row with the
// time alone for a reading that failed.
class Reader {
public:
    // RunRead destroys the readers through a pointer to this base, which needs the destructor to
    // be virtual.
    virtual ~Reader() = default;
    virtual bool OpenCsv(const std::string &path) = 0;
    // Pass the same timeMs to Next and to the WriteCsv that follows: the analog reader stamps a
    // good row with the time given here, the word reader with the one given there.
    virtual TReading Next(std::int64_t timeMs) = 0;
    // The row of the last good reading, or of a failed one.
    virtual bool WriteCsv(std::int64_t timeMs, bool good) = 0;
    virtual const std::string &CsvError() const = 0;
};

class AnalogReader : public Reader {
public:
    explicit AnalogReader(const TData &data) : data_(data) { state_.ModuleAddress = data.ModuleAddress; }
    bool OpenCsv(const std::string &path) override
    {
        if (path != "-")
            return csv_.Open(path);
        csv_.Attach(STDOUT_FILENO);
        return true;
    }
    TReading Next(std::int64_t timeMs) override
    {
        TReading reading;
        // state_ is kept across ticks and handed to each of them; the unit texts for the JSON and
        // the CSV header and rows are taken from it.
        const TAnalogTickResult tick = AnalogMonitorTick(&data_, state_, separator_, {});
        if (tick.Outcome != TAnalogTickOutcome::Completed) {
            reading.ErrorCode = tick.ErrorCode;
            return reading;
        }
        // Set only after a completed tick, so a failed one leaves the previous sample in place,
        // and WriteCsv must be told that the reading was not good.
        sample_ = {timeMs, tick.Values, tick.Decimals, false};
        count_ = tick.InputCount;
        for (int n = 0; n < count_; ++n) {
            const auto input = static_cast<std::size_t>(n);
            const std::string name = "AIN" + std::to_string(n);
            reading.Line += (n == 0 ? "" : "  ") + name + " " + tick.ValueTexts[input];
            // JSON numbers allow only a point, so the regional separator is used for the shown
            // line but not here.
            reading.Json += ", " + JsonString(JsonKey(name)) + ": {\"value\": " +
                            ValueText(tick.Values[input], tick.Decimals[input], '.', LoggedDigits) +
                            ", \"unit\": " + JsonString(state_.UnitTexts[input]) + "}";
        }
        return reading;
    }
    bool WriteCsv(std::int64_t timeMs, bool good) override
    {
        return good ? csv_.Write(sample_, count_, state_.UnitTexts) : csv_.WriteGap(timeMs);
    }
    const std::string &CsvError() const override { return csv_.ErrorText(); }

private:
    // Every digit the module sends, as the trend log keeps them.
    static constexpr int LoggedDigits = 10;
    // A reference, so the connection's data must outlive the reader; RunRead declares the
    // connection first, and it is therefore destroyed last.
    const TData &data_;
    TAnalogMonitorState state_;
    char separator_ = RegionalSeparator();
    TTrendCsvLog csv_;
    TTrendSample sample_;
    int count_ = 0;
};

class WordReader : public Reader {
public:
    WordReader(const TData &data, bool status) : target_(TargetOf(data)), status_(status) {}
    bool OpenCsv(const std::string &path) override
    {
        if (!OpenLog(csv_, path))
            return false;
        // The header and the rows both run over BitWordBits after the time column; change both
        // loops together or the columns shift.
        std::vector<std::string> header{TrendCsvTimeColumn};
        for (int k = 0; k < BitWordBits; ++k)
            header.push_back(BitName(k));
        return csv_.WriteLine(CsvLine(header));
    }
    TReading Next(std::int64_t) override
    {
        TReading reading;
        const TWordRead read = status_ ? ReadStatusRegister(target_) : ReadDigitalInputs(target_);
        if (!read.Good) {
            reading.ErrorCode = read.ErrorCode;
            return reading;
        }
        word_ = read.Word;
        reading.Line = WordHex(read.Word);
        std::string bits;
        for (int k = 0; k < BitWordBits; ++k) {
            // The line and the JSON list name only the bits that are set, while the CSV has a
            // column for each bit. With digital inputs 0 and 2 set, the line ends in "DIN0 DIN2".
            if (!WordBit(read.Word, k))
                continue;
            reading.Line.append(" ").append(BitName(k));
            bits.append(bits.empty() ? "" : ", ").append(JsonString(BitName(k)));
        }
        reading.Json = ", \"word\": " + JsonString(WordHex(read.Word)) + ", \"bits\": [" + bits + "]";
        return reading;
    }
    bool WriteCsv(std::int64_t timeMs, bool good) override
    {
        using namespace std::chrono;
        std::vector<std::string> row{IsoLocalTime(Clock::time_point(milliseconds(timeMs)))};
        // After a failed reading word_ still holds the older word, so the cells are left empty
        // instead of repeating it; their number stays the same.
        for (int k = 0; k < BitWordBits; ++k)
            row.push_back(good ? (WordBit(word_, k) ? "1" : "0") : "");
        return csv_.WriteLine(CsvLine(row));
    }
    const std::string &CsvError() const override { return csv_.ErrorText(); }

private:
    std::string BitName(int k) const
    {
        // Appended piece by piece: GCC 12 warns falsely on "literal" + string here.
        std::string name = status_ ? StatusBitName(k) : std::string("DIN").append(std::to_string(k));
        // Bits named "---" would give identical column headings, so bit 5 with that name becomes
        // "bit5".
        return name == "---" ? std::string("bit").append(std::to_string(k)) : name;
    }

    TModuleTarget target_;
    bool status_;
    TLineFile csv_;
    TBitWord word_{};
};

} // namespace

int RunRead(const TArguments &arguments)
{
    std::set<std::string> taken = ConnectionOptions;
    taken.insert({"every", "count", "csv", "clear", "json"});
    if (const int checked = CheckOptions("read", arguments, taken); checked >= 0)
        return checked;
    const auto &words = arguments.Words;
    if (words.size() != 1 || (words[0] != "analog" && words[0] != "digital" && words[0] != "status"))
        return UsageError("read", "read needs one of analog, digital, status");
    if (arguments.Has("clear") && words[0] != "status")
        return UsageError("read", "--clear belongs to read status");
    const std::string csvPath = arguments.Value("csv").value_or("");
    // CSV rows and JSON lines mixed in one stream could be parsed as neither.
    if (csvPath == "-" && arguments.Has("json"))
        return UsageError("read", "--csv - and --json both want standard output");
    std::optional<std::chrono::milliseconds> every;
    if (const auto text = arguments.Value("every")) {
        // The upper limit is one day in milliseconds.
        const auto parsed = ParseNumber(*text, 0, 86'400'000);
        if (!parsed)
            return UsageError("read", "--every: milliseconds, 0 or more");
        every = std::chrono::milliseconds(*parsed);
    }
    // -1 means no limit: --every alone runs until Ctrl-C. Without --every a single reading is
    // taken, and --count 5 alone takes five with no wait between them.
    long long count = every ? -1 : 1;
    if (const auto text = arguments.Value("count")) {
        const auto parsed = ParseNumber(*text, 1, 2'000'000'000);
        if (!parsed)
            return UsageError("read", "--count: 1 or more readings");
        count = *parsed;
    }
    TConnection connection;
    if (const int connected = ConnectWithArguments("read", arguments, connection);
        connected != ExitCode::Success)
        return connected;
    const TData &data = connection.Data;
    std::unique_ptr<Reader> reader;
    if (words[0] == "analog")
        reader = std::make_unique<AnalogReader>(data);
    else
        reader = std::make_unique<WordReader>(data, words[0] == "status");
    // Opened only after the connection succeeded, so a failed connection leaves an existing CSV
    // file untouched.
    if (!csvPath.empty() && !reader->OpenCsv(csvPath)) {
        std::cerr << "kvctl: cannot write " << csvPath << ": " << reader->CsvError() << '\n';
        Disconnect(connection);
        return ExitCode::Failure;
    }
    // Done before the first reading, so the readings show the register as it is after the clear.
    if (arguments.Has("clear")) {
        const TModuleReply cleared = RequestModule(TargetOf(data), Command::ClearStatusRegister, 0);
        if (cleared.ErrorCode != 0) {
            Disconnect(connection);
            return ReportLinkFailure(cleared.ErrorCode,
                                     LinkErrorString(data.InterfaceKind, cleared.ErrorCode));
        }
    }
    // Each line is one write as it is taken: a pipe gets it at once, a crash loses no line shown.
    TLineFile out;
    // With "--csv -" the rows own standard output and out stays closed; the IsOpen test in the
    // loop then skips the shown line.
    if (csvPath != "-")
        out.Attach(STDOUT_FILENO);
    bool csvOpen = !csvPath.empty();

    // Called this late so that Ctrl-C while connecting still ends the program.
    CatchInterrupt();
    int result = ExitCode::Success;
    // Intervals are timed by the steady clock, which does not jump when the system time is set;
    // the time stamps use the system clock.
    auto next = std::chrono::steady_clock::now();
    for (long long done = 0; (count < 0 || done < count) && !Interrupted(); ++done) {
        const auto when = Clock::now();
        const std::int64_t timeMs = MillisecondsOf(when);
        const std::string time = IsoLocalTime(when);
        const TReading reading = reader->Next(timeMs);
        const bool good = reading.ErrorCode == 0;
        // Written before the reading is judged, so that a failed one leaves its row with the time
        // alone before the stream ends.
        if (csvOpen && !reader->WriteCsv(timeMs, good)) {
            std::cerr << "kvctl: " << csvPath << ": " << reader->CsvError()
                      << ": the file ends with the last whole line; no more lines are written to it\n";
            csvOpen = false;
            result = ExitCode::Failure;
        }
        if (!good) {
            const std::string text = LinkErrorString(data.InterfaceKind, reading.ErrorCode);
            if (arguments.Has("json"))
                out.WriteLine("{\"time\": " + JsonString(time) + ", \"error\": " +
                              std::to_string(reading.ErrorCode) + ", \"text\": " + JsonString(text) + "}");
            // This exit code replaces the one set by an earlier CSV failure.
            result = ReportLinkFailure(reading.ErrorCode, text);
            break;
        }
        // reading.Json starts with a comma and so continues the object after the time. Plain text
        // carries the time only with --every.
        const std::string line = arguments.Has("json") ? "{\"time\": " + JsonString(time) + reading.Json + "}"
                                                       : (every ? time + "  " : std::string()) + reading.Line;
        if (out.IsOpen() && !out.WriteLine(line)) {
            std::cerr << "kvctl: standard output: " << out.ErrorText() << '\n';
            result = ExitCode::Failure;
            break;
        }
        // No wait follows the last reading, so the command returns as soon as it is shown.
        if (every && (count < 0 || done + 1 < count)) {
            // Counted from the previous due time, not from now, so the delay of each reading does
            // not add up: at --every 1000 a reading that took 300 ms is followed by a wait of 700
            // ms. Readings slower than the interval follow one another without a wait.
            next += *every;
            // In short slices, so that Ctrl-C ends a slow stream at once.
            while (!Interrupted() && std::chrono::steady_clock::now() < next)
                std::this_thread::sleep_until(
                    std::min(next, std::chrono::steady_clock::now() + InterruptSlice));
        }
    }
    Disconnect(connection);
    return result;
}
