/*
 * Judges measured errors against a tolerance and converts rules and verdicts to and from their
 * fixed texts. PointVerdict rates single points, and OverallVerdict reduces the list of those
 * ratings to one.
 */
#include "calibration/DecisionRule.h"

#include <algorithm>
#include <cmath>

namespace {

// A result exactly at a limit counts as within it although its decimal text may differ in the
// last bit.
constexpr double Slack = 1e-9;

} // namespace

std::optional<TDecisionRule> ParseDecisionRule(const std::string &text)
{
    if (text == "simple")
        return TDecisionRule::Simple;
    if (text == "guarded")
        return TDecisionRule::Guarded;
    return std::nullopt;
}

const char *DecisionRuleKey(TDecisionRule rule)
{
    return rule == TDecisionRule::Guarded ? "guarded" : "simple";
}

const char *VerdictKey(TVerdict verdict)
{
    switch (verdict) {
    case TVerdict::Pass:
        return "pass";
    case TVerdict::Fail:
        return "fail";
    case TVerdict::Conditional:
        return "conditional";
    case TVerdict::NotVerified:
        break;
    }
    // Placed after the switch so that a value outside the enum also gets a text.
    return "not verified";
}

TVerdict PointVerdict(double errorPercent, double expandedPercent, double tolerancePercent,
                      TDecisionRule rule)
{
    const double error = std::fabs(errorPercent);
    if (rule == TDecisionRule::Simple)
        return error <= tolerancePercent + Slack ? TVerdict::Pass : TVerdict::Fail;
    // With tolerance 0.1 and U 0.03, an error of 0.06 passes (0.09), 0.15 fails (0.12 is still
    // outside) and 0.08 is conditional (0.05 to 0.11).
    if (error + expandedPercent <= tolerancePercent + Slack)
        return TVerdict::Pass;
    if (error - expandedPercent > tolerancePercent + Slack)
        return TVerdict::Fail;
    return TVerdict::Conditional;
}

TVerdict OverallVerdict(const std::vector<TVerdict> &asLeft, bool referenceValid)
{
    if (!referenceValid || asLeft.empty())
        return TVerdict::NotVerified;
    // The order of this list is the ranking: one unverified point outweighs a failed one.
    for (const TVerdict worst : {TVerdict::NotVerified, TVerdict::Fail, TVerdict::Conditional})
        if (std::find(asLeft.begin(), asLeft.end(), worst) != asLeft.end())
            return worst;
    return TVerdict::Pass;
}
