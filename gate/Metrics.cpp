/*
 * Turns counters into Prometheus text in two stages. BusSamples writes the counters of one bus as
 * lines of family name, tab and finished sample. MetricsPage cuts such lines apart, gathers the
 * samples of all buses by family and prints them under the family's help and type. The family name
 * joins the two stages: a sample whose family is missing from Families is gathered but not
 * printed.
 */
#include "gate/Metrics.h"

#include <cstdio>

namespace {

struct TFamily {
    const char *Name;
    const char *Type;
    const char *Help;
};

// In the order of the page.
constexpr TFamily Families[] = {
    {"kvgate_bus_running", "gauge", "1 while the bus process runs."},
    {"kvgate_gateway_broker_connects_total", "counter", "Connections of the gateway's own broker session."},
    {"kvgate_exchanges_total", "counter", "Request and reply exchanges with the modules."},
    {"kvgate_replies_total", "counter", "Exchanges that brought an answer, good or refused."},
    {"kvgate_timeouts_total", "counter", "Exchanges that ended without a reply."},
    {"kvgate_checksum_errors_total", "counter", "Replies with a bad checksum."},
    {"kvgate_reply_seconds", "histogram", "Time from request to reply."},
    {"kvgate_published_total", "counter", "Messages handed to the broker session."},
    {"kvgate_dropped_total", "counter", "Messages the outage buffer let go."},
    {"kvgate_buffered", "gauge", "Messages waiting in the outage buffer or in flight."},
    {"kvgate_broker_connects_total", "counter", "Connections of the bus's broker session."},
    {"kvgate_module_online", "gauge", "1 while the module answers."},
};

// A label value: backslash, quote and line feed escaped.
std::string Label(const std::string &value)
{
    // Escaping the line feed also protects the line format of BusSamples: a raw one in a bus name
    // would cut a sample in two when MetricsPage splits the text.
    std::string text;
    for (const char c : value)
        text += c == '\\' ? "\\\\" : c == '"' ? "\\\"" : c == '\n' ? "\\n" : std::string(1, c);
    return text;
}

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

} // namespace

std::string BusSamples(const TBusMetrics &metrics)
{
    const std::string bus = "bus=\"" + Label(metrics.Bus) + "\"";
    std::string text;
    const auto add = [&](const char *family, const std::string &sample) {
        text += std::string(family) + "\t" + sample + "\n";
    };
    const auto counter = [&](const char *family, std::uint64_t value) {
        add(family, std::string(family) + "{" + bus + "} " + std::to_string(value));
    };
    counter("kvgate_exchanges_total", metrics.Link.Exchanges);
    counter("kvgate_replies_total", metrics.Link.Replies);
    counter("kvgate_timeouts_total", metrics.Link.Timeouts);
    counter("kvgate_checksum_errors_total", metrics.Link.ChecksumErrors);
    std::uint64_t cumulative = 0;
    for (std::size_t k = 0; k < metrics.Link.RepliesByTime.size(); ++k) {
        // Each bucket of a Prometheus histogram includes the ones before it: counts of 3, 2 and 1
        // are written as 3, 5 and 6.
        cumulative += metrics.Link.RepliesByTime[k];
        // "+Inf" stays for an index past the last bound, so RepliesByTime needs one element more
        // than ReplyTimeBoundsMs to close the histogram. Other bounds go from milliseconds to
        // seconds: 50 becomes "0.05".
        char bound[16] = "+Inf";
        if (k < ReplyTimeBoundsMs.size())
            std::snprintf(bound, sizeof bound, "%g", ReplyTimeBoundsMs[k] / 1000.0);
        add("kvgate_reply_seconds", "kvgate_reply_seconds_bucket{" + bus + ",le=\"" + std::string(bound) +
                                        "\"} " + std::to_string(cumulative));
    }
    // The total is divided by a million to give seconds: a count of 2500000 is written as
    // "2.500000".
    add("kvgate_reply_seconds",
        "kvgate_reply_seconds_sum{" + bus + "} " + Seconds(metrics.Link.TotalReplyTime.count() / 1e6));
    // The sum of all buckets serves as the count, so it cannot differ from the last bucket.
    add("kvgate_reply_seconds", "kvgate_reply_seconds_count{" + bus + "} " + std::to_string(cumulative));
    counter("kvgate_published_total", metrics.Published);
    counter("kvgate_dropped_total", metrics.Dropped);
    // The lambda only formats a number; that this one is a gauge is stated by its entry in
    // Families.
    counter("kvgate_buffered", metrics.Buffered);
    counter("kvgate_broker_connects_total", metrics.Connects);
    for (const auto &[address, online] : metrics.Online)
        add("kvgate_module_online", "kvgate_module_online{" + bus + ",address=\"" + std::to_string(address) +
                                        "\"} " + (online ? "1" : "0"));
    return text;
}

std::string MetricsPage(const TGatewayMetrics &gateway,
                        const std::map<std::string, std::string> &samplesByBus)
{
    std::map<std::string, std::string> samples; // by family
    for (const auto &[name, running] : gateway.Running)
        samples["kvgate_bus_running"] +=
            "kvgate_bus_running{bus=\"" + Label(name) + "\"} " + (running ? "1" : "0") + "\n";
    samples["kvgate_gateway_broker_connects_total"] =
        "kvgate_gateway_broker_connects_total " + std::to_string(gateway.Connects) + "\n";
    for (const auto &[bus, text] : samplesByBus) {
        std::size_t start = 0;
        while (start < text.size()) {
            const auto end = text.find('\n', start);
            const std::string line =
                text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // A last line without a line feed is still taken, and start then moves to the end of
            // the text, which stops the loop.
            start = end == std::string::npos ? text.size() : end + 1;
            const auto tab = line.find('\t');
            // Only the first tab separates, so a tab inside a bus name stays in the sample. A line
            // without one is skipped.
            if (tab != std::string::npos)
                samples[line.substr(0, tab)] += line.substr(tab + 1) + "\n";
        }
    }
    std::string page;
    for (const TFamily &family : Families) {
        const auto found = samples.find(family.Name);
        // A family without samples is left out together with its help and type, as the bus
        // counters are until a bus has sent some.
        if (found == samples.end())
            continue;
        page += std::string("# HELP ") + family.Name + " " + family.Help + "\n# TYPE " + family.Name + " " +
                family.Type + "\n" + found->second;
    }
    return page;
}
