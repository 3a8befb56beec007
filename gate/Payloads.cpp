/*
 * Turns readings, module data, command outcomes and counters into JSON texts, and the text of a
 * request back into a 32-bit word. The functions share no state and depend only on their
 * arguments. The objects are put together by hand from fragments: strings from outside go through
 * JsonString for quoting, while numbers are inserted as bare text and must already be valid JSON.
 * Register words pass through WordValue first, so that the decimal number, the hexadecimal text
 * and the bits describe the same value.
 */
#include "gate/Payloads.h"

#include "link/ModuleCatalogue.h"
#include "module/ModelRules.h"
#include "module/StatusBits.h"
#include "module/ValueText.h"
#include "platform/JsonText.h"
#include "records/IsoTime.h"

#include <charconv>
#include <cstdio>

namespace {

// The bits of the status register that carry a name.
constexpr int NamedStatusBits[] = {1, 2, 4, 5, 6};

std::string Hex(std::uint32_t value)
{
    // Two characters of prefix, eight digits and the terminating null: 513 gives 0x00000201.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Gives only the inner members, without braces or a leading comma, so the caller places it after
// its own members.
std::string Stamp(TGateClock::time_point time, const char *quality)
{
    return "\"t\": " + JsonString(IsoLocalTime(time)) + ", \"q\": " + JsonString(quality);
}

std::string Stamp(TGateClock::time_point time, bool good)
{
    return Stamp(time, good ? "good" : "bad");
}

// Removes blanks, tabs and line ends at both ends. Once a first other character is found, a last
// one exists too, so only the first search needs the check; text of blanks alone gives an empty
// string.
std::string Trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

// Byte 0 is the lowest: the bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513. Each byte is widened before
// its shift, because a byte of 128 or more shifted by 24 would not fit a signed int.
std::uint32_t WordValue(const TBitWord &word)
{
    return static_cast<std::uint32_t>(word[0]) | static_cast<std::uint32_t>(word[1]) << 8 |
           static_cast<std::uint32_t>(word[2]) << 16 | static_cast<std::uint32_t>(word[3]) << 24;
}

// The inverse of WordValue: each cast keeps the low eight bits, so 513 becomes 1, 2, 0, 0.
TBitWord WordOfValue(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

std::string AnalogPayload(float value, int decimals, const std::string &unit, const TInputNames &names,
                          TGateClock::time_point time, bool good)
{
    const std::string tag = names.Tag.empty() ? "" : ", \"tag\": " + JsonString(names.Tag);
    // The monitor's text with a point is a JSON number, scientific form included (1.2346E5).
    const std::string measured = ValueText(value, decimals, '.');
    // Without a scale for this unit the measured text is published as it is; with one, it moves to
    // raw and the scaled value takes its place.
    const TInputScale *scale = ScaleFor(names, unit);
    if (scale == nullptr)
        return "{\"v\": " + measured + ", \"unit\": " + JsonString(unit) + tag + ", " + Stamp(time, good) +
               "}";
    const TScaledValue scaled = ScaleValue(*scale, value, decimals);
    // A double can have 309 digits before the point, to which the sign, the point and the decimals
    // are added.
    char text[400]; // the widest double in fixed form
    std::snprintf(text, sizeof text, "%.*f", scaled.Decimals, scaled.Value);
    // Bad is tested first: for a value left over from before the module fell silent, that matters
    // more than whether it was at an end of the scale.
    const char *quality = !good                                ? "bad"
                          : scaled.Limit == TScaleLimit::Over  ? "over range"
                          : scaled.Limit == TScaleLimit::Under ? "under range"
                                                               : "good";
    return "{\"v\": " + std::string(text) + ", \"unit\": " + JsonString(scale->Unit) +
           ", \"raw\": " + measured + ", \"raw_unit\": " + JsonString(unit) + tag + ", " +
           Stamp(time, quality) + "}";
}

std::string DigitalInputsPayload(const TBitWord &word, TGateClock::time_point time, bool good)
{
    const std::uint32_t value = WordValue(word);
    return "{\"v\": " + std::to_string(value) + ", \"hex\": \"" + Hex(value) + "\", " + Stamp(time, good) +
           "}";
}

std::string StatusRegisterPayload(const TBitWord &word, TGateClock::time_point time, bool good)
{
    const std::uint32_t value = WordValue(word);
    std::string bits;
    // Bits without a name still show in v and hex. The separator is left out while the list is
    // empty. A word of 48 (0x30) has bits 4 and 5 set, so the five named bits read 0, 0, 1, 1, 0.
    for (const int k : NamedStatusBits)
        bits +=
            (bits.empty() ? "" : ", ") + JsonString(StatusBitName(k)) + ": " + (WordBit(word, k) ? "1" : "0");
    return "{\"v\": " + std::to_string(value) + ", \"hex\": \"" + Hex(value) + "\", \"bits\": {" + bits +
           "}, " + Stamp(time, good) + "}";
}

// The config member is left out altogether when the configuration could not be read, so a reader
// must not count on it.
std::string InfoPayload(const TModuleInfo &info, TGateClock::time_point time)
{
    const TModuleIdentity identity = IdentityOf(info.ModuleName);
    std::string json =
        "{\"bus\": " + JsonString(info.Bus) + ", \"address\": " + std::to_string(info.Address) +
        ", \"module\": " + JsonString(info.ModuleName) + ", \"type\": " + JsonString(identity.TypeName) +
        ", \"version\": " + JsonString(identity.Version) +
        ", \"inputs\": " + std::to_string(info.InputCount) +
        ", \"dout_writes\": " + (info.DoutWritable ? "true" : "false");
    if (info.Config) {
        const TModuleConfig &config = *info.Config;
        std::string ranges;
        // One entry per input, in order; InputCount must not be greater than the number of entries
        // in AinRange.
        for (int n = 0; n < info.InputCount; ++n) {
            const std::uint8_t code = config.AinRange[n];
            // The code comes from the module and serves as an index below, so it is checked
            // against the table first; an unknown one is published with its number and a null
            // range.
            const bool known = code < RangeCode::Count;
            ranges += std::string(n == 0 ? "" : ", ") + "{\"ain\": " + std::to_string(n) +
                      ", \"code\": " + std::to_string(code) +
                      ", \"range\": " + (known ? JsonString(RangeCode::Names[code]) : "null") +
                      ", \"unit\": " + (code == RangeCode::MilliAmps20 ? "\"mA\"" : "\"V\"") + "}";
        }
        // Appended rather than concatenated: GCC 12 warns falsely (-Wrestrict) on "\"" + text.
        const auto mask = [](const std::array<std::uint8_t, 4> &bytes) {
            // JSON has no hexadecimal numbers, so the mask has to be a quoted string.
            std::string text(1, '"');
            text += Hex(WordValue(bytes));
            text += '"';
            return text;
        };
        json += ", \"config\": {\"address\": " + std::to_string(config.Address) +
                ", \"baud_code\": " + std::to_string(config.BaudCode) + ", \"ranges\": [" + ranges +
                "], \"din_negation\": " + mask(config.DinNegation) +
                ", \"dout_negation\": " + mask(config.DoutNegation) +
                ", \"dout_initial\": " + mask(config.DoutInitial) + "}";
    }
    return json + ", \"t\": " + JsonString(IsoLocalTime(time)) + "}";
}

std::string DoutResultPayload(const TDoutAnswer &answer, TGateClock::time_point time)
{
    // Only these two reasons come with a driver code; for the others the member is absent rather
    // than zero.
    const bool coded = answer.Reason == TDoutReason::Link || answer.Reason == TDoutReason::Module;
    return "{\"v\": " + (answer.Word ? std::to_string(*answer.Word) : std::string("null")) +
           ", \"written\": " + (answer.Reason == TDoutReason::Written ? "true" : "false") +
           ", \"reason\": " + JsonString(DoutReasonName(answer.Reason)) +
           (coded ? ", \"code\": " + std::to_string(answer.Code) : std::string()) +
           ", \"t\": " + JsonString(IsoLocalTime(time)) + "}";
}

std::string LinkPayload(const TLinkCounters &link, const TGateCounters &gate, TGateClock::time_point time)
{
    // Three decimals keep the whole microsecond: 1234 microseconds become 1.234.
    const auto ms = [](std::chrono::microseconds value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value.count()) / 1000.0);
        return std::string(text);
    };
    return "{\"exchanges\": " + std::to_string(link.Exchanges) +
           ", \"replies\": " + std::to_string(link.Replies) +
           ", \"timeouts\": " + std::to_string(link.Timeouts) +
           ", \"checksum_errors\": " + std::to_string(link.ChecksumErrors) +
           ", \"refusals\": " + std::to_string(link.Refusals) +
           ", \"other_errors\": " + std::to_string(link.OtherErrors) + ", \"mean_reply_ms\": " +
           (link.MeanReplyTime() ? ms(*link.MeanReplyTime()) : std::string("null")) +
           ", \"worst_reply_ms\": " + ms(link.WorstReplyTime) +
           ", \"published\": " + std::to_string(gate.Published) +
           ", \"dropped\": " + std::to_string(gate.Dropped) +
           ", \"broker_connects\": " + std::to_string(gate.Connects) +
           ", \"t\": " + JsonString(IsoLocalTime(time)) + "}";
}

// Strips the optional object down to the bare number, then reads both forms alike: {"v": 0x201}
// becomes "v": 0x201, then : 0x201, then 0x201, which is 513. Any further member or trailing text
// stays attached to the number and makes the request fail.
std::optional<std::uint32_t> ParseDoutRequest(const std::string &payload)
{
    std::string text = Trimmed(payload);
    if (!text.empty() && text.front() == '{') {
        // Exactly {"v": N}, blanks allowed.
        if (text.back() != '}')
            return std::nullopt;
        // A lone opening brace was turned away by the check above, so there are at least two
        // characters here and the length cannot wrap.
        text = Trimmed(text.substr(1, text.size() - 2));
        if (text.rfind("\"v\"", 0) != 0)
            return std::nullopt;
        text = Trimmed(text.substr(3));
        if (text.empty() || text.front() != ':')
            return std::nullopt;
        text = Trimmed(text.substr(1));
    }
    // Decimal or 0x hexadecimal, the whole 32 bits (beyond what a typed number may be).
    int base = 10;
    // The prefix is removed because from_chars does not accept one. A bare 0x stays in base 10 and
    // is refused at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text = text.substr(2);
    }
    // Read into 64 bits so that 4294967296, one more than a word can hold, is seen as too large
    // instead of being cut to 0. With an unsigned type from_chars also takes no minus sign, so -1
    // is refused.
    std::uint64_t value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || failure != std::errc{} || end != text.data() + text.size() || value > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}
