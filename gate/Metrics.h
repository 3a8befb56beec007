#pragma once

#include "link/LinkJournal.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The gateway's metrics in Prometheus's text format. Each bus process counts its own bus and
// hands its samples to the gateway process (one message a second through a socket pair), which
// serves every bus's on one HTTP endpoint: a family is one metric name, and the page must give
// each family once, with the samples of every bus under it.

struct TBusMetrics {
    std::string Bus;
    TLinkCounters Link;
    std::uint64_t Published = 0;
    std::uint64_t Dropped = 0;
    std::uint64_t Buffered = 0; // waiting in the outage buffer or in flight
    std::uint64_t Connects = 0;
    std::map<std::uint8_t, bool> Online; // per module address
};

// The samples of one bus, one "family<TAB>sample" line each.
std::string BusSamples(const TBusMetrics &metrics);

struct TGatewayMetrics {
    std::uint64_t Connects = 0;          // of the gateway's own broker session
    std::map<std::string, bool> Running; // per bus: its process runs
};

// The page: every family once with its help and type, under it the samples of every bus that
// sent some (samplesByBus: what BusSamples gave, by bus).
std::string MetricsPage(const TGatewayMetrics &gateway,
                        const std::map<std::string, std::string> &samplesByBus);
