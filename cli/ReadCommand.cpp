#include "Commands.h"
#include "Connection.h"
#include "ExitCode.h"
#include "Interrupt.h"

#include "module/AnalogMonitorTick.h"
#include "module/StatusBits.h"
#include "module/WordExchange.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <locale>
#include <thread>

namespace {

using Clock = std::chrono::system_clock;
constexpr std::chrono::milliseconds InterruptSlice{50};

char RegionalSeparator()
{
    try {
        return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
    } catch (const std::exception &) {
        return '.';
    }
}

std::string Timestamp(Clock::time_point when)
{
    const std::time_t seconds = Clock::to_time_t(when);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(millis));
    return text;
}

std::string WordHex(const TBitWord &word)
{
    char text[11];
    std::snprintf(text, sizeof text, "0x%02X%02X%02X%02X", word[3], word[2], word[1], word[0]);
    return text;
}

// One reading: the line shown, the CSV fields, or the failure's exit code.
struct TReading {
    int Exit = ExitCode::Success;
    std::string Line;
    std::string Csv;
};

class Reader {
public:
    virtual ~Reader() = default;
    virtual std::string CsvHeader() const = 0;
    virtual TReading Next() = 0;
};

class AnalogReader : public Reader {
public:
    explicit AnalogReader(const TData &data) : data_(data) { state_.ModuleAddress = data.ModuleAddress; }
    std::string CsvHeader() const override
    {
        std::string header = "time";
        for (int n = 0; n < AnalogInputCountOf(data_.ModuleName); ++n)
            header += ",AIN" + std::to_string(n);
        return header;
    }
    TReading Next() override
    {
        TReading reading;
        // The file always takes a point; the screen the user's separator, as the window does.
        const TAnalogTickResult tick = AnalogMonitorTick(&data_, state_, '.', {});
        if (tick.Outcome != TAnalogTickOutcome::Completed) {
            reading.Exit = ExitCode::LinkError;
            reading.Line = tick.StatusText;
            return reading;
        }
        for (int n = 0; n < AnalogInputCountOf(data_.ModuleName); ++n) {
            std::string shown = tick.ValueTexts[n];
            std::replace(shown.begin(), shown.end(), '.', separator_);
            reading.Line += (n == 0 ? "AIN" : "  AIN") + std::to_string(n) + " " + shown;
            reading.Csv += "," + tick.ValueTexts[n];
        }
        return reading;
    }

private:
    const TData &data_;
    TAnalogMonitorState state_;
    char separator_ = RegionalSeparator();
};

class WordReader : public Reader {
public:
    WordReader(const TData &data, bool status) : target_(TargetOf(data)), status_(status) {}
    std::string CsvHeader() const override { return status_ ? "time,status" : "time,inputs"; }
    TReading Next() override
    {
        TReading reading;
        const TWordRead read = status_ ? ReadStatusRegister(target_) : ReadDigitalInputs(target_);
        if (!read.Good) {
            reading.Exit = ExitCode::LinkError;
            reading.Line = read.StatusText;
            return reading;
        }
        reading.Line = WordHex(read.Word);
        for (int k = 0; k < BitWordBits; ++k) {
            if (!WordBit(read.Word, k))
                continue;
            // Appended piece by piece: GCC 12 warns falsely on "literal" + string here.
            std::string name = status_ ? StatusBitName(k) : std::string("DIN").append(std::to_string(k));
            if (name == "---")
                name = std::string("bit").append(std::to_string(k));
            reading.Line.append(" ").append(name);
        }
        reading.Csv = std::string(",").append(WordHex(read.Word));
        return reading;
    }

private:
    TModuleTarget target_;
    bool status_;
};

} // namespace

int RunRead(const TArguments &arguments)
{
    std::set<std::string> taken = ConnectionOptions;
    taken.insert({"every", "count", "csv", "clear"});
    if (const int checked = CheckOptions("read", arguments, taken); checked >= 0)
        return checked;
    const auto &words = arguments.Words;
    if (words.size() != 1 || (words[0] != "analog" && words[0] != "digital" && words[0] != "status"))
        return UsageError("read", "read needs one of analog, digital, status");
    if (arguments.Has("clear") && words[0] != "status")
        return UsageError("read", "--clear belongs to read status");
    std::optional<std::chrono::milliseconds> every;
    if (const auto text = arguments.Value("every")) {
        const auto parsed = ParseNumber(*text, 0, 86'400'000);
        if (!parsed)
            return UsageError("read", "--every: milliseconds, 0 or more");
        every = std::chrono::milliseconds(*parsed);
    }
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
    std::ofstream csv;
    if (const auto path = arguments.Value("csv")) {
        csv.open(*path, std::ios::trunc);
        if (!csv) {
            std::cerr << "kvctl: cannot write " << *path << '\n';
            Disconnect(connection);
            return ExitCode::Failure;
        }
    }
    const TData &data = connection.Data;
    if (arguments.Has("clear")) {
        if (const auto failure = ClearStatusRegister(TargetOf(data))) {
            std::cerr << "kvctl:" << *failure << '\n';
            Disconnect(connection);
            return ExitCode::LinkError;
        }
    }
    std::unique_ptr<Reader> reader;
    if (words[0] == "analog")
        reader = std::make_unique<AnalogReader>(data);
    else
        reader = std::make_unique<WordReader>(data, words[0] == "status");
    if (csv.is_open())
        csv << reader->CsvHeader() << '\n';

    CatchInterrupt();
    int result = ExitCode::Success;
    auto next = std::chrono::steady_clock::now();
    for (long long done = 0; (count < 0 || done < count) && !Interrupted(); ++done) {
        const auto when = Clock::now();
        const TReading reading = reader->Next();
        if (reading.Exit != ExitCode::Success) {
            std::cerr << "kvctl:" << reading.Line << '\n';
            result = reading.Exit;
            break;
        }
        std::cout << (every ? Timestamp(when) + "  " : std::string()) << reading.Line << '\n';
        if (csv.is_open())
            csv << Timestamp(when) << reading.Csv << '\n';
        if (every && (count < 0 || done + 1 < count)) {
            next += *every;
            // In short slices, so that Ctrl-C ends a slow stream at once.
            while (!Interrupted() && std::chrono::steady_clock::now() < next)
                std::this_thread::sleep_until(
                    std::min(next, std::chrono::steady_clock::now() + InterruptSlice));
        }
    }
    std::cout.flush();
    Disconnect(connection);
    return result;
}
