#pragma once

#include <optional>
#include <string>
#include <vector>

// How a result with its expanded uncertainty U is judged against the tolerance T (ILAC-G8):
// simple acceptance (guard band 0) passes an error within ±T, whatever U; guarded acceptance
// (guard band w = U) passes only an error whose interval ± U lies within ±T, fails one whose
// interval lies wholly outside, and calls the rest, whose interval straddles the limit,
// conditional.
enum class TDecisionRule { Simple, Guarded };
enum class TVerdict { Pass, Fail, Conditional, NotVerified };

inline constexpr TDecisionRule DefaultDecisionRule = TDecisionRule::Simple;

// "simple" or "guarded", as the setting and the journal write it.
std::optional<TDecisionRule> ParseDecisionRule(const std::string &text);
const char *DecisionRuleKey(TDecisionRule rule);
// "pass", "fail", "conditional", "not verified".
const char *VerdictKey(TVerdict verdict);

// Error, U and tolerance in % of span.
TVerdict PointVerdict(double errorPercent, double expandedPercent, double tolerancePercent,
                      TDecisionRule rule);
// Without a valid reference, or with no point measured after the adjustment, nothing is verified;
// otherwise the worst point decides: fail, then conditional, then pass.
TVerdict OverallVerdict(const std::vector<TVerdict> &asLeft, bool referenceValid);
