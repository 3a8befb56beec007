/*
 * Compares the configuration in force with a new one and sorts the buses into those to stop,
 * restart and start. Whether a bus exists is decided from the parsed configurations, whether it
 * changed from its section's text, so each text must be the one its configuration was parsed from.
 */
#include "gate/Reload.h"

#include "platform/TextEncoding.h"

#include <algorithm>
#include <map>

namespace {

std::string SectionOf(const std::map<std::string, std::string> &sections, const std::string &name)
{
    const auto found = sections.find(name);
    return found == sections.end() ? std::string() : found->second;
}

std::string BusSection(const TBusConfig &bus)
{
    return "bus " + FoldCaseUtf8(bus.Name);
}

} // namespace

TReloadPlan PlanReload(const TGateConfig &before, std::string_view beforeText, const TGateConfig &after,
                       std::string_view afterText)
{
    const auto old = GateConfigSections(beforeText);
    const auto fresh = GateConfigSections(afterText);
    TReloadPlan plan;
    plan.Everything = SectionOf(old, "gateway") != SectionOf(fresh, "gateway") ||
                      SectionOf(old, "broker") != SectionOf(fresh, "broker");
    // By the names as written: they are topic levels, so another case is another bus.
    const auto named = [](const TGateConfig &config, const std::string &name) {
        return std::any_of(config.Buses.begin(), config.Buses.end(),
                           [&](const TBusConfig &bus) { return bus.Name == name; });
    };
    // A bus new in the file goes to Start even when Everything is set, so no name ends up in two
    // lists. Renaming Hall to hall stops Hall and starts hall.
    for (const TBusConfig &bus : after.Buses) {
        if (!named(before, bus.Name))
            plan.Start.push_back(bus.Name);
        else if (plan.Everything || SectionOf(old, BusSection(bus)) != SectionOf(fresh, BusSection(bus)))
            plan.Restart.push_back(bus.Name);
    }
    for (const TBusConfig &bus : before.Buses)
        if (!named(after, bus.Name))
            plan.Stop.push_back(bus.Name);
    return plan;
}
