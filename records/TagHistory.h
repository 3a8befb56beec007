#pragma once

#include "records/CalibrationJournal.h"

#include <optional>
#include <string>
#include <vector>

// A module tag's calibrations of one input in one range, oldest first, with every test point
// any of them has: the drift of the as-found error over time.
struct TTagHistory {
    int Input = 0;
    int Range = 0;
    std::string RangeText, Unit;
    std::vector<double> Percents; // ascending
    std::vector<TJournalCalibration> Calibrations;
};
// Ordered by input, then range; a certificate issued again stands in place of the one it replaces.
std::vector<TTagHistory> TagHistories(const std::vector<TJournalCalibration> &calibrations,
                                      const std::string &tag);
// The as-found error in % of span at the point, when the calibration measured it there.
std::optional<double> AsFoundErrorAt(const TJournalCalibration &calibration, double percent);
// The newest calibration of the tag, input and range with an as-left, for the certificate's
// "previous as-left"; `before` leaves out that number and those after it.
std::optional<TJournalCalibration> PreviousAsLeft(const std::vector<TJournalCalibration> &calibrations,
                                                  const std::string &tag, int input, int range,
                                                  const std::string &before = {});
