/*
 * Rebuilds calibrations from the journal by replaying its chained lines in file order.
 * ChainedLines loads the file and keeps the parsed objects, and the two public functions select
 * among them by "kind". A "calibration" line opens a new record, and a later "results" line is
 * laid over the record with its number. Each call reads the journal afresh, so nothing is cached
 * between calls.
 */
#include "records/CalibrationJournal.h"

#include "records/JournalLines.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// A null pointer gives an empty list, and items that are not objects are skipped. A missing number
// becomes 0, so a caller cannot tell it from a recorded 0.
std::vector<TJournalPoint> PointsOf(const TJsonValue *points)
{
    std::vector<TJournalPoint> read;
    if (points == nullptr)
        return read;
    for (const TJsonValue &item : points->Items()) {
        if (!item.IsObject())
            continue;
        TJournalPoint point;
        point.Percent = item.NumberOf("percent").value_or(0.0);
        point.Nominal = item.NumberOf("nominal").value_or(0.0);
        point.Mean = item.NumberOf("mean").value_or(0.0);
        point.Spread = item.NumberOf("spread").value_or(0.0);
        point.ErrorPercent = item.NumberOf("error_percent").value_or(0.0);
        point.UPercent = item.NumberOf("u_percent").value_or(0.0);
        point.Samples = static_cast<int>(item.NumberOf("samples").value_or(0.0));
        point.Verdict = item.StringOf("verdict");
        read.push_back(std::move(point));
    }
    return read;
}

// A "results" line brings what it has; what it leaves out stays as the calibration line had it.
void Fill(TJournalCalibration &calibration, const TJsonValue &line)
{
    // A member that is absent or not a string leaves the field as it was, which is what lets Fill
    // run twice on one record.
    const auto text = [&](const char *name, std::string &member) {
        if (const TJsonValue *value = line.Member(name); value && value->String())
            member = *value->String();
    };
    // The cast drops a fraction: 2.9 is stored as 2.
    const auto whole = [&](const char *name, int &member) {
        if (const auto value = line.NumberOf(name))
            member = static_cast<int>(*value);
    };
    text("number", calibration.Number);
    text("time", calibration.Time);
    text("tag", calibration.Tag);
    text("range_text", calibration.RangeText);
    text("unit", calibration.Unit);
    text("verdict", calibration.Verdict);
    text("replaces", calibration.Replaces);
    if (const auto tolerance = line.NumberOf("tolerance_percent"))
        calibration.TolerancePercent = *tolerance;
    whole("input", calibration.Input);
    whole("range", calibration.Range);
    // A list that is present replaces the earlier one whole; points are not merged one by one.
    if (const TJsonValue *points = line.Member("as_found"))
        calibration.AsFound = PointsOf(points);
    if (const TJsonValue *points = line.Member("as_left"))
        calibration.AsLeft = PointsOf(points);
}

// Every chained line of the journal; a journal not there yet has none.
std::vector<TJsonValue> ChainedLines(const TRecordPlace &place, std::string &error)
{
    std::vector<TJsonValue> lines;
    std::ifstream stream(place.Journal(), std::ios::binary);
    if (!stream) {
        std::error_code ignored;
        // A file that exists but does not open is an error; one that does not exist leaves `error`
        // untouched.
        if (std::filesystem::exists(place.Journal(), ignored))
            error = place.Journal().string() + ": nelze číst";
        return lines;
    }
    std::ostringstream content;
    content << stream.rdbuf();
    // Must outlive the loop, since the lines are views into this string. Lines that ChainedLineOf
    // does not accept, such as those of the old CSV format, are passed over.
    const std::string bytes = content.str();
    for (const std::string_view line : SplitLines(bytes))
        if (auto chained = ChainedLineOf(line))
            lines.push_back(std::move(chained->Object));
    return lines;
}

} // namespace

std::vector<TJournalCalibration> ReadJournalCalibrations(const TRecordPlace &place, std::string &error)
{
    std::vector<TJournalCalibration> calibrations;
    for (const TJsonValue &object : ChainedLines(place, error)) {
        const std::string kind = object.StringOf("kind");
        if (kind == "calibration") {
            calibrations.emplace_back();
            Fill(calibrations.back(), object);
        } else if (kind == "results") {
            const std::string number = object.StringOf("number");
            // Searches from the newest record back, so if a number occurs twice the results go to
            // the later calibration. Only lines already read are searched: a "results" line
            // standing before its calibration, or without one, is dropped.
            const auto of = std::find_if(calibrations.rbegin(), calibrations.rend(),
                                         [&](const TJournalCalibration &c) { return c.Number == number; });
            if (of != calibrations.rend())
                Fill(*of, object);
        }
    }
    return calibrations;
}

bool JournalHasPdf(const TRecordPlace &place, const std::string &number)
{
    std::string error;
    // One matching line is enough, so the search stops at the first.
    for (const TJsonValue &object : ChainedLines(place, error))
        if (object.StringOf("kind") == "pdf" && object.StringOf("number") == number)
            return true;
    return false;
}
