/*
 * Checks the calibration journal for damage, or prints the calibration history of one tag and
 * optionally plots it. RunJournal sorts out the words and options, PlaceOf settles which journal
 * is meant, and Verify or History does the work on that place. Results go to standard output; in
 * History the failures go to standard error, while Verify treats a found fault as its result and
 * prints it with the rest.
 */
#include "Commands.h"
#include "ExitCode.h"

#include "platform/Translate.h"
#include "printout/HistoryPlot.h"
#include "records/JournalCheck.h"
#include "records/TagHistory.h"

#include <cstdio>
#include <iostream>

namespace {

using TFault = TJournalCheck::TFault;

TRecordPlace PlaceOf(const TArguments &arguments)
{
    // A given --folder replaces the whole default place, not just its path.
    TRecordPlace place = CalibrationRecordPlace();
    if (const auto folder = arguments.Value("folder"))
        place = TRecordPlace{*folder, "", {}};
    return place;
}

std::string FaultText(const TJournalCheck &check)
{
    // Built up front for the faults that point at a line; an unreadable journal has no line to
    // name and leaves it unused.
    const std::string line = Translate("kvctl", "řádek") + " " + std::to_string(check.Line) + ": ";
    switch (check.Fault) {
    case TFault::None:
        return {};
    case TFault::Unreadable:
        return Translate("kvctl", "Deník nelze číst.");
    case TFault::NotChained:
        return line + Translate("kvctl", "není zřetězený řádek deníku");
    case TFault::ChangedOrCutAfter:
        return check.Line == 0 ? Translate("kvctl", "chybí všechny řádky, které počítadlo zaznamenalo")
                               : line + Translate("kvctl", "změněn, nebo za ním chybí řádky");
    case TFault::Reordered:
        return line + Translate("kvctl", "pořadí změněno, má následovat za řádkem") + " " +
               std::to_string(check.Other);
    case TFault::NotRecorded:
        return line + Translate("kvctl", "přidán až po posledním zápisu programu (počítadlo ho nezná)");
    }
    // The switch has no default, so this is reached only by a value outside the enumerators.
    return {};
}

int Verify(const TRecordPlace &place)
{
    const TJournalCheck check = CheckCalibrationJournal(place);
    std::cout << place.Journal().string() << '\n';
    if (!check.Intact()) {
        std::cout << FaultText(check) << '\n';
        return ExitCode::Failure;
    }
    // An intact chain whose end the counter does not record still counts as success; only the
    // printed text tells the two cases apart.
    std::cout << Translate("kvctl", "řádků") << ": " << check.Lines << ", "
              << Translate("kvctl", "ve starém formátu CSV, nezřetězených") << ": " << check.OldLines << '\n'
              << (check.EndRecorded ? Translate("kvctl", "konec ověřen podle počítadla")
                                    : Translate("kvctl", "konec nelze ověřit: počítadlo ho nezaznamenává"))
              << '\n'
              << Translate("kvctl", "Řetěz deníku je neporušen.") << '\n';
    return ExitCode::Success;
}

std::string Padded(std::string text, std::size_t width)
{
    // Czech letters take two bytes; columns are counted in characters.
    std::size_t characters = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "čas" is four bytes but
    // three characters, so a width of 31 adds 28 spaces.
    for (const char c : text)
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // The test also keeps the unsigned subtraction from wrapping. Longer text is returned uncut
    // and pushes the rest of its row to the right.
    if (characters < width)
        text.append(width - characters, ' ');
    return text;
}

std::string ErrorText(std::optional<double> error)
{
    if (!error)
        return "-";
    char text[32];
    // The sign is printed for positive errors too: 0.5 becomes "+0.500".
    std::snprintf(text, sizeof text, "%+.3f", *error);
    return text;
}

void PrintHistory(const std::string &tag, const TTagHistory &history)
{
    std::cout << tag << "  AIN" << history.Input << "  " << history.RangeText << "  ("
              << Translate("kvctl", "chyba před kalibrací v % rozpětí") << ")\n";
    // The widths 22, 31 and 9 are repeated in the rows below; change them together or the columns
    // no longer line up.
    std::cout << Padded(Translate("kvctl", "číslo"), 22) << Padded(Translate("kvctl", "čas"), 31);
    for (const double percent : history.Percents) {
        char column[16];
        // %g drops trailing zeros, so 50.0 heads its column as "50 %" and 12.5 as "12.5 %".
        std::snprintf(column, sizeof column, "%g %%", percent);
        std::cout << Padded(column, 9);
    }
    std::cout << Translate("kvctl", "výrok") << '\n';
    for (const TJournalCalibration &calibration : history.Calibrations) {
        std::cout << Padded(calibration.Number, 22) << Padded(calibration.Time, 31);
        for (const double percent : history.Percents)
            std::cout << Padded(ErrorText(AsFoundErrorAt(calibration, percent)), 9);
        std::cout << calibration.Verdict;
        if (!calibration.Replaces.empty())
            std::cout << "  (" << Translate("kvctl", "nahrazuje") << " " << calibration.Replaces << ")";
        std::cout << '\n';
    }
}

int History(const TRecordPlace &place, const TArguments &arguments)
{
    const std::string tag = arguments.Value("tag").value_or("");
    // An empty --tag value is refused just like a missing one.
    if (tag.empty())
        return UsageError("journal", "history needs --tag TAG");
    std::string error;
    const std::vector<TJournalCalibration> calibrations = ReadJournalCalibrations(place, error);
    // Failure is told by the error text, not by an empty list; a journal read without error but
    // holding no calibrations ends in the message about the tag below.
    if (!error.empty()) {
        std::cerr << "kvctl: " << error << '\n';
        return ExitCode::Failure;
    }
    const std::vector<TTagHistory> histories = TagHistories(calibrations, tag);
    if (histories.empty()) {
        std::cerr << "kvctl: " << Translate("kvctl", "Deník nemá kalibraci s označením") << " " << tag
                  << '\n';
        return ExitCode::Failure;
    }
    // One tag can have several histories; each gets its own heading with input and range, with a
    // blank line between them.
    for (std::size_t n = 0; n < histories.size(); ++n) {
        if (n > 0)
            std::cout << '\n';
        PrintHistory(tag, histories[n]);
    }
    if (const auto plot = arguments.Value("plot")) {
        // The plot comes after the tables, so when it cannot be written they are already printed
        // and only the exit code and message tell of the failure.
        if (!WriteHistoryPlot(*plot, tag, histories, '.', error)) {
            std::cerr << "kvctl: " << error << '\n';
            return ExitCode::Failure;
        }
    }
    return ExitCode::Success;
}

} // namespace

int RunJournal(const TArguments &arguments)
{
    if (const int checked = CheckOptions("journal", arguments, {"folder", "tag", "plot"}); checked >= 0)
        return checked;
    if (arguments.Words.size() != 1)
        return UsageError("journal", arguments.Words.empty() ? "verify or history?"
                                                             : "unexpected " + arguments.Words.back());
    const TRecordPlace place = PlaceOf(arguments);
    if (arguments.Words[0] == "verify") {
        // Refused rather than ignored, so nobody takes a check of the whole journal for a check of
        // one tag.
        if (arguments.Has("tag") || arguments.Has("plot"))
            return UsageError("journal", "verify takes --folder only");
        return Verify(place);
    }
    if (arguments.Words[0] == "history")
        return History(place, arguments);
    return UsageError("journal", "unknown journal command " + arguments.Words[0]);
}
