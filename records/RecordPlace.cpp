/*
 * Builds the place of the calibration records from the settings and the program's folder, keeping
 * the current journal out of its old journals.
 */
#include "records/CalibrationJournal.h"

#include "core/RecordSettings.h"
#include "platform/ExecutablePath.h"

TRecordPlace CalibrationRecordPlace()
{
    TRecordSettings settings = CalibrationRecordSettings(CurrentSettingsFiles(), ExecutableFolder());
    TRecordPlace place{std::move(settings.Folder), std::move(settings.StationPrefix),
                       std::move(settings.OldJournals)};
    std::erase(place.OldJournals, place.Journal());
    return place;
}
