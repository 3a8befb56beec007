#pragma once

#include "records/CalibrationJournal.h"

#include <cstddef>
#include <string>

// Whether the journal's chain holds from its first line to the end the counter recorded. Lines
// of the earlier CSV format before the first chained line are accepted as they are.
struct TJournalCheck {
    enum class TFault {
        None,
        Unreadable,        // the journal cannot be read (Line 0)
        NotChained,        // Line is neither a chained line nor an old line before the first one
        ChangedOrCutAfter, // Line was changed, or lines after it were removed (0: all of them)
        Reordered,         // Line stands before Other, the line it follows
        NotRecorded,       // Line and those after it were added after the counter recorded the end
    };
    TFault Fault = TFault::None;
    std::size_t Line = 0; // 1-based
    std::size_t Other = 0;
    std::size_t Lines = 0;
    std::size_t OldLines = 0; // of the earlier format, not chained
    bool EndRecorded = false; // the counter names the last line, so lines cut off the end are found

    bool Intact() const { return Fault == TFault::None; }
};

TJournalCheck CheckCalibrationJournal(const TRecordPlace &place);
