#include "records/CalibrationJournal.h"

#include "records/JournalLines.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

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
    const auto text = [&](const char *name, std::string &member) {
        if (const TJsonValue *value = line.Member(name); value && value->String())
            member = *value->String();
    };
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
    whole("input", calibration.Input);
    whole("range", calibration.Range);
    if (const TJsonValue *points = line.Member("as_found"))
        calibration.AsFound = PointsOf(points);
    if (const TJsonValue *points = line.Member("as_left"))
        calibration.AsLeft = PointsOf(points);
}

} // namespace

std::vector<TJournalCalibration> ReadJournalCalibrations(const TRecordPlace &place, std::string &error)
{
    std::vector<TJournalCalibration> calibrations;
    std::ifstream stream(place.Journal(), std::ios::binary);
    if (!stream) {
        std::error_code ignored;
        if (std::filesystem::exists(place.Journal(), ignored))
            error = place.Journal().string() + ": nelze číst";
        return calibrations;
    }
    std::ostringstream content;
    content << stream.rdbuf();
    const std::string bytes = content.str();
    for (const std::string_view line : SplitLines(bytes)) {
        const auto chained = ChainedLineOf(line);
        if (!chained)
            continue;
        const std::string kind = chained->Object.StringOf("kind");
        if (kind == "calibration") {
            calibrations.emplace_back();
            Fill(calibrations.back(), chained->Object);
        } else if (kind == "results") {
            const std::string number = chained->Object.StringOf("number");
            const auto of = std::find_if(calibrations.rbegin(), calibrations.rend(),
                                         [&](const TJournalCalibration &c) { return c.Number == number; });
            if (of != calibrations.rend())
                Fill(*of, chained->Object);
        }
    }
    return calibrations;
}
