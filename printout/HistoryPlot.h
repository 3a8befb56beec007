#pragma once

#include "records/TagHistory.h"

#include <string>
#include <vector>

// The as-found error of a tag's calibrations over time as a PNG: one panel per input and range,
// one line per test point, the tolerance dashed. False, with the reason in `error`, when the
// file cannot be written.
bool WriteHistoryPlot(const std::string &path, const std::string &tag,
                      const std::vector<TTagHistory> &histories, char decimalSeparator, std::string &error);
