#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The calibration journal: one JSON object a line, each line opened by
// "format":2,"prev":"<SHA-256 of the line before it>", so that a changed, removed or reordered
// line breaks the chain. The counter beside it keeps the last number and the hash of the last
// line. Lines of the earlier CSV journal stay as they were.

inline constexpr const char *JournalFileName = "Ostracfg-kalibrace.jsonl";
inline constexpr const char *CounterFileName = "Ostracfg-kalibrace.cislo";
inline constexpr const char *OldJournalFileName = "Ostracfg-kalibrace.csv";

struct TRecordPlace {
    std::filesystem::path Folder; // where the journal and the counter live
    std::string StationPrefix;    // "" or e.g. "OVA1": numbers become "OVA1-20270103-0007"
    // Journals of the earlier format whose lines and numbers are taken over into this one before
    // a number is issued; they stay where they are.
    std::vector<std::filesystem::path> OldJournals;

    std::filesystem::path Journal() const; // the chained journal (format 2)
    std::filesystem::path Counter() const;
};

// $XDG_DATA_HOME/Ostracfg (~/.local/share/Ostracfg), or the folder Ostracfg.ini names for a
// shared station ("Kalibrace"/"Složka"; else the folder of "Kalibrace"/"Deník"); the station
// prefix is "Kalibrace"/"Stanice". The journals beside the executable, in ~/.config/Ostracfg
// and where "Deník" points are the old ones taken over.
TRecordPlace CalibrationRecordPlace();

// Under the journal's lock: takes over the old journals, issues the next number (after the
// counter AND the journal's highest number), asks `members` for the line's members for that
// number, appends the chained line. Returns the number only when the line is on disk; otherwise
// nothing and the reason in error.
std::optional<std::string>
JournalWithNewNumber(const TRecordPlace &place, std::chrono::system_clock::time_point moment,
                     const std::function<std::string(const std::string &number)> &members,
                     std::string &error);
// A further chained line (for example the PDF's hash, or the as-left results).
bool JournalAppend(const TRecordPlace &place, const std::string &members, std::string &error);

// SHA-256 of a file's bytes, lower-case hex; nothing when unreadable.
std::optional<std::string> FileSha256(const std::filesystem::path &file);

// Parsed calibration lines (kind "calibration" and "results"), oldest first, for the history and
// for the certificate's "previous as-left". A "results" line fills in the calibration of its
// number.
struct TJournalPoint {
    double Percent = 0, Nominal = 0, Mean = 0, Spread = 0, ErrorPercent = 0, UPercent = 0;
    int Samples = 0;
    std::string Verdict;
};
struct TJournalCalibration {
    std::string Number, Time, Tag, RangeText, Unit, Verdict;
    std::string Replaces; // the number this certificate was issued again for, or ""
    int Input = 0;
    int Range = 0;
    double TolerancePercent = 0; // 0 when the line has none
    std::vector<TJournalPoint> AsFound, AsLeft;
};
std::vector<TJournalCalibration> ReadJournalCalibrations(const TRecordPlace &place, std::string &error);

// A PDF of the number is in the journal (a line of kind "pdf"): a certificate saved again must
// be issued under a new number.
bool JournalHasPdf(const TRecordPlace &place, const std::string &number);
