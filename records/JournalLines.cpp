/*
 * Cuts the journal's text into lines, reads each as a chained JSON object or a CSV line, and finds
 * the highest running number among them. HighestSequence asks ChainedLineOf about each line and
 * reads those it declines as CSV. Lines are views into the caller's text, so that text must
 * outlive them.
 */
#include "records/JournalLines.h"

#include "records/CsvLine.h"

#include <algorithm>
#include <charconv>

std::string NoPreviousLine()
{
    return std::string(HashDigits, '0');
}

std::vector<std::string_view> SplitLines(std::string_view content)
{
    std::vector<std::string_view> lines;
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        // Without a further line break end is npos and substr takes the whole rest. "a\n\nb" gives
        // three lines, the middle one empty, while "a\n" gives just one.
        lines.push_back(content.substr(0, end));
        if (end == std::string_view::npos)
            break;
        content.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<TChainedLine> ChainedLineOf(std::string_view line)
{
    // The length covers the opening, the digits and a closing quote, so a line cut short is turned
    // away before the costlier parse.
    if (!line.starts_with(ChainedLineStart) || line.size() < ChainedLineStart.size() + HashDigits + 1)
        return std::nullopt;
    auto object = TJsonValue::Parse(line);
    if (!object || !object->IsObject())
        return std::nullopt;
    const std::string previous = object->StringOf("prev");
    if (previous.size() != HashDigits || !std::all_of(previous.begin(), previous.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        }))
        return std::nullopt;
    return TChainedLine{previous, std::move(*object)};
}

std::optional<unsigned long long> NumberSequence(std::string_view number)
{
    const std::size_t dash = number.rfind('-');
    if (dash == std::string_view::npos || dash + 1 >= number.size())
        return std::nullopt;
    const std::string_view digits = number.substr(dash + 1);
    unsigned long long sequence = 0;
    const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), sequence);
    // from_chars stops at the first character that is no digit, so without the check of end
    // "0007x" would count as 7. A number too large for the type sets failure.
    if (failure != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return sequence;
}

namespace {

std::optional<unsigned long long> OldLineSequence(std::string_view line)
{
    const std::vector<std::string> fields = CsvFieldsOf(line);
    return NumberSequence(fields.back());
}

} // namespace

unsigned long long HighestSequence(const std::vector<std::string_view> &lines)
{
    unsigned long long highest = 0;
    const auto consider = [&](std::optional<unsigned long long> sequence) {
        if (sequence)
            highest = std::max(highest, *sequence);
    };
    for (const std::string_view line : lines) {
        const auto chained = ChainedLineOf(line);
        if (!chained) {
            consider(OldLineSequence(line));
            continue;
        }
        const TJsonValue &object = chained->Object;
        consider(NumberSequence(object.StringOf("number")));
        if (const auto counter = object.NumberOf("counter"); counter && *counter >= 0)
            highest = std::max(highest, static_cast<unsigned long long>(*counter));
        // A chained line may carry a whole CSV line as text; its last field counts too.
        if (const TJsonValue *old = object.Member("line"); old && old->String())
            consider(OldLineSequence(*old->String()));
    }
    return highest;
}
