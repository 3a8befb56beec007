#pragma once

#include "records/JsonValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the journal's lines are told apart and chained; shared by the writer, the check and the
// readers of the journal.

inline constexpr std::string_view ChainedLineStart = "{\"format\":2,\"prev\":\"";
inline constexpr std::size_t HashDigits = 64;
// The "prev" of the journal's first line.
std::string NoPreviousLine();

// The file's lines without their line breaks; a last line without one is a line too.
std::vector<std::string_view> SplitLines(std::string_view content);

// A line the journal chained: it opens with "format":2 and "prev" and is a JSON object.
struct TChainedLine {
    std::string Previous; // the hash it names
    TJsonValue Object;
};
std::optional<TChainedLine> ChainedLineOf(std::string_view line);

// The running part of a certificate number: 7 of "20270103-0007" and of "OVA1-20270103-0007".
std::optional<unsigned long long> NumberSequence(std::string_view number);
// The highest running part any number of the journal's lines holds: the numbers of chained
// lines, the counters they took over, and the last field of a line of the earlier CSV journal.
unsigned long long HighestSequence(const std::vector<std::string_view> &lines);
