#include "gate/MetricsHub.h"

#include "gate/Metrics.h"

TMetricsHub::TMetricsHub(const TListenAddress &address, std::function<std::uint64_t()> connects)
    : Connects(std::move(connects)), Server(address, [this] { return Page(); })
{
}

TMetricsHub::~TMetricsHub() = default;

void TMetricsHub::Started(const std::string &bus)
{
    const std::lock_guard lock(Mutex);
    Running[bus] = true;
}

void TMetricsHub::Ended(const std::string &bus)
{
    const std::lock_guard lock(Mutex);
    Running[bus] = false;
    Samples.erase(bus);
}

void TMetricsHub::Take(const std::string &bus, std::string samples)
{
    const std::lock_guard lock(Mutex);
    Samples[bus] = std::move(samples);
}

std::string TMetricsHub::Page()
{
    TGatewayMetrics gateway;
    gateway.Connects = Connects();
    const std::lock_guard lock(Mutex);
    gateway.Running = Running;
    return MetricsPage(gateway, Samples);
}
