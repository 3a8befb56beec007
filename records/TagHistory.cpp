/*
 * Groups a tag's calibrations by input and range, and looks up single as-found errors and the last
 * as-left before a certificate. TagHistories goes through the list twice, first to learn which
 * numbers were replaced, then to file the rest; AsFoundErrorAt can be asked for each percent it
 * collected. Nothing here sorts by time, so the calibrations must come oldest first.
 */
#include "records/TagHistory.h"

#include <algorithm>
#include <cmath>

namespace {

// Points are set in whole or tenths of a percent; a reading of 24.9999 % is the 25 % point.
bool SamePoint(double a, double b)
{
    return std::fabs(a - b) < 1e-6;
}

} // namespace

std::vector<TTagHistory> TagHistories(const std::vector<TJournalCalibration> &calibrations,
                                      const std::string &tag)
{
    // A certificate issued again holds the same calibration: only the newest issue counts.
    std::vector<std::string> replaced;
    // Needs a pass of its own, because the certificate that replaces another comes later in the
    // list than the one it replaces.
    for (const TJournalCalibration &calibration : calibrations)
        if (!calibration.Replaces.empty())
            replaced.push_back(calibration.Replaces);
    std::vector<TTagHistory> histories;
    for (const TJournalCalibration &calibration : calibrations) {
        if (calibration.Tag != tag ||
            std::find(replaced.begin(), replaced.end(), calibration.Number) != replaced.end())
            continue;
        auto history = std::find_if(histories.begin(), histories.end(), [&](const TTagHistory &h) {
            return h.Input == calibration.Input && h.Range == calibration.Range;
        });
        if (history == histories.end()) {
            histories.push_back(
                {calibration.Input, calibration.Range, calibration.RangeText, calibration.Unit, {}, {}});
            // push_back may move the vector's storage, which would leave the old iterator
            // dangling.
            history = histories.end() - 1;
        }
        // Collects the union of the points: 0, 50, 100 and then 0, 25, 100 give 0, 50, 100, 25,
        // put in order by the sort below.
        for (const TJournalPoint &point : calibration.AsFound)
            if (std::none_of(history->Percents.begin(), history->Percents.end(),
                             [&](double p) { return SamePoint(p, point.Percent); }))
                history->Percents.push_back(point.Percent);
        history->Calibrations.push_back(calibration);
    }
    for (TTagHistory &history : histories)
        std::sort(history.Percents.begin(), history.Percents.end());
    // Each pair of input and range occurs once after the grouping, so the order has no ties.
    std::sort(histories.begin(), histories.end(), [](const TTagHistory &a, const TTagHistory &b) {
        return std::pair(a.Input, a.Range) < std::pair(b.Input, b.Range);
    });
    return histories;
}

std::optional<double> AsFoundErrorAt(const TJournalCalibration &calibration, double percent)
{
    // A point not measured gives nothing rather than 0, which would read as a perfect result.
    for (const TJournalPoint &point : calibration.AsFound)
        if (SamePoint(point.Percent, percent))
            return point.ErrorPercent;
    return std::nullopt;
}

std::optional<TJournalCalibration> PreviousAsLeft(const std::vector<TJournalCalibration> &calibrations,
                                                  const std::string &tag, int input, int range,
                                                  const std::string &before)
{
    std::optional<TJournalCalibration> previous;
    for (const TJournalCalibration &calibration : calibrations) {
        // Stops instead of skipping, so later certificates are left out as well: for A, B, C and
        // before B only A is looked at. An empty or unknown number lets the whole list count.
        if (!before.empty() && calibration.Number == before)
            break;
        if (calibration.Tag == tag && calibration.Input == input && calibration.Range == range &&
            !calibration.AsLeft.empty())
            previous = calibration;
    }
    return previous;
}
