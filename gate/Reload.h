#pragma once

#include "gate/GateConfig.h"

#include <string>
#include <string_view>
#include <vector>

// What a reload of the configuration changes, from the text in force and the new one: a bus
// whose section is the same keeps running without a gap, a changed one restarts. [Gateway] and
// [Broker] are every bus's: a change there restarts them all and the gateway's own session.
struct TReloadPlan {
    bool Everything = false;
    std::vector<std::string> Stop;    // buses no longer in the file
    std::vector<std::string> Restart; // buses whose section changed
    std::vector<std::string> Start;   // buses new in the file
};

TReloadPlan PlanReload(const TGateConfig &before, std::string_view beforeText, const TGateConfig &after,
                       std::string_view afterText);
