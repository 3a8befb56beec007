/*
 * Parses fault descriptions into rules and decides, request by request, which faults an exchange
 * suffers. ParseFaultRule reads the kind and passes each key to ApplyKey; Add stores the finished
 * rule. Next then walks all the rules, uses up their skip and count budgets and merges those that
 * apply into one result. The budgets live in the stored rules, so each call to Next changes what
 * later calls return.
 */
#include "sim/FaultPlan.h"

#include <array>
#include <charconv>
#include <utility>

namespace kvsim {

namespace {

constexpr std::array<std::pair<std::string_view, FaultKind>, 8> KindNames{{
    {"no-reply", FaultKind::NoReply},
    {"bad-checksum", FaultKind::BadChecksum},
    {"wrong-address", FaultKind::WrongAddress},
    {"noise", FaultKind::Noise},
    {"delay", FaultKind::Delay},
    {"stale-reply", FaultKind::StaleReply},
    {"duplicate-reply", FaultKind::DuplicateReply},
    {"vanish", FaultKind::Vanish},
}};

// The number must fill the whole text and lie within the limits, so "5x", an empty text and a
// value too large for long all give nothing.
std::optional<long> ParseNumber(std::string_view text, long lowest, long highest)
{
    long value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

bool ApplyKey(FaultRule &rule, std::string_view key, std::string_view value, std::string &error)
{
    // Sets the error text on failure, so that the callers below only have to return false.
    const auto number = [&](long lowest, long highest) {
        const auto parsed = ParseNumber(value, lowest, highest);
        if (!parsed)
            error = "bad value for '" + std::string(key) + "': " + std::string(value);
        return parsed;
    };
    if (key == "command" || key == "address") {
        const auto parsed = number(0, 255);
        if (parsed)
            (key == "command" ? rule.Command : rule.Address) = static_cast<std::uint8_t>(*parsed);
        return parsed.has_value();
    }
    if (key == "skip" || key == "count" || key == "ms") {
        // The lower limit of 0 means that the unlimited count of -1 comes only from leaving the
        // key out.
        const auto parsed = number(0, 1'000'000);
        if (!parsed)
            return false;
        if (key == "skip")
            rule.Skip = static_cast<int>(*parsed);
        else if (key == "count")
            rule.Count = static_cast<int>(*parsed);
        else
            rule.Delay = std::chrono::milliseconds(*parsed);
        return true;
    }
    error = "unknown fault option '" + std::string(key) + "'";
    return false;
}

void Merge(ExchangeFaults &faults, const FaultRule &rule)
{
    switch (rule.Kind) {
    case FaultKind::NoReply:
        faults.NoReply = true;
        break;
    case FaultKind::BadChecksum:
        faults.BadChecksum = true;
        break;
    case FaultKind::WrongAddress:
        faults.WrongAddress = true;
        break;
    case FaultKind::Noise:
        faults.Noise = true;
        break;
    case FaultKind::Delay:
        // Delays add up: two matching rules of 100 and 300 ms hold the reply for 400 ms. The other
        // faults are flags, which a second rule leaves as they are.
        faults.Delay += rule.Delay;
        break;
    case FaultKind::StaleReply:
        faults.StaleReply = true;
        break;
    case FaultKind::DuplicateReply:
        faults.DuplicateReply = true;
        break;
    case FaultKind::Vanish:
        faults.Vanish = true;
        break;
    }
}

} // namespace

void FaultPlan::Add(const FaultRule &rule)
{
    std::lock_guard lock(mutex_);
    rules_.push_back(rule);
}

void FaultPlan::Clear()
{
    std::lock_guard lock(mutex_);
    rules_.clear();
}

ExchangeFaults FaultPlan::Next(const KvMessage &request)
{
    // Held over the whole walk, since Skip and Count are changed in place.
    std::lock_guard lock(mutex_);
    ExchangeFaults faults;
    for (FaultRule &rule : rules_) {
        // A rule that does not match keeps its budget. An unset command or address matches every
        // request.
        if ((rule.Command && *rule.Command != request.Command) ||
            (rule.Address && *rule.Address != request.Address))
            continue;
        // With skip=1 and count=2 the first match passes, the second and third are affected, and
        // the fourth passes again.
        if (rule.Skip > 0) {
            --rule.Skip;
            continue;
        }
        if (rule.Count == 0)
            continue;
        // A negative count is never lowered and so never runs out.
        if (rule.Count > 0)
            --rule.Count;
        Merge(faults, rule);
    }
    return faults;
}

std::optional<FaultRule> ParseFaultRule(std::string_view text, std::string &error)
{
    const std::size_t colon = text.find(':');
    // Without a colon the length is npos, and substr takes the whole text as the kind.
    const std::string_view kindName = text.substr(0, colon);
    FaultRule rule;
    bool known = false;
    for (const auto &[name, kind] : KindNames) {
        if (name == kindName) {
            rule.Kind = kind;
            known = true;
        }
    }
    if (!known) {
        error = "unknown fault '" + std::string(kindName) + "'";
        return std::nullopt;
    }
    // A bare kind keeps the defaults: every request, from the first one on, without end.
    if (colon == std::string_view::npos)
        return rule;
    std::string_view options = text.substr(colon + 1);
    for (;;) {
        const std::size_t comma = options.find(',');
        const std::string_view option = options.substr(0, comma);
        const std::size_t equals = option.find('=');
        // An empty option ends here as well, so "delay:" and a trailing comma are refused.
        if (equals == std::string_view::npos) {
            error = "fault option without a value: '" + std::string(option) + "'";
            return std::nullopt;
        }
        if (!ApplyKey(rule, option.substr(0, equals), option.substr(equals + 1), error))
            return std::nullopt;
        if (comma == std::string_view::npos)
            break;
        options = options.substr(comma + 1);
    }
    return rule;
}

} // namespace kvsim
