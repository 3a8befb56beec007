/*
 * Checks a loaded configuration against the file system: the broker's TLS files first, then the
 * serial devices of the buses. Each check stops at its first problem and writes one message,
 * prefixed with a configuration line number, into the caller's error string. The device check runs
 * only when the TLS check has passed, so a caller sees one problem at a time.
 */
#include "gate/GateFiles.h"

#include "core/InterfaceKinds.h"
#include "gate/RegularFile.h"
#include "link/LinkBinding.h"

#include <map>
#include <system_error>

namespace {

std::string AtLine(int line)
{
    return "line " + std::to_string(line) + ": ";
}

bool CheckTlsFiles(const TBrokerConfig &broker, std::string &error)
{
    if (!broker.UsesTls())
        return true;
    const auto problem = TlsFileProblem(broker);
    // The key doubles as the index into broker.Lines, and at() throws for an unknown one, so the
    // key names in TlsFileProblem must be spelled as they are recorded there.
    if (problem)
        error = AtLine(broker.Lines.at(problem->Key)) + problem->Key + " " + problem->Why;
    return !problem;
}

// The device a bus's driver would open, as the kernel names it, so that a by-id link, a mapping
// and /dev/ttyUSB0 count as one.
std::string BusDevice(const TBusConfig &bus)
{
    const auto *description = InterfaceKindDescription(bus.Kind);
    if (description == nullptr)
        return {};
    const TInterfaceParameters parameters{bus.ComPort,   bus.IsaBase, bus.IpAddress.c_str(), bus.UdpPort, 0,
                                          bus.IpVersion, bus.Channel};
    const std::string path = DevicePathOf(*description, parameters, DriverLibraryFolder(bus.Kind));
    if (path.empty())
        return {};
    std::error_code failure;
    const auto canonical = std::filesystem::weakly_canonical(path, failure);
    // A weakly canonical path resolves links only as far as the path exists, so a device that is
    // absent still gets a name to compare.
    return failure ? path : canonical.string();
}

bool CheckBusDevices(const std::vector<TBusConfig> &buses, std::string &error)
{
    std::map<std::string, const TBusConfig *> taken;
    for (const TBusConfig &bus : buses) {
        const std::string device = BusDevice(bus);
        if (device.empty())
            continue;
        // emplace leaves an existing entry alone, so first is the earlier bus on this device,
        // which the message names.
        const auto [first, fresh] = taken.emplace(device, &bus);
        if (fresh)
            continue;
        error = AtLine(bus.Line) + "[Bus " + bus.Name + "] uses " + device + ", as [Bus " +
                first->second->Name + "] on line " + std::to_string(first->second->Line) +
                " does: a serial device serves one bus (list all its modules in one [Bus])";
        return false;
    }
    return true;
}

} // namespace

std::optional<TFileProblem> TlsFileProblem(const TBrokerConfig &broker)
{
    const struct {
        const char *Key;
        const std::filesystem::path &File;
        TRegularFile::TKind Kind;
    } files[] = {
        {"ca file", broker.CaFile, TRegularFile::TKind::Plain},
        {"cert file", broker.CertFile, TRegularFile::TKind::Plain},
        {"key file", broker.KeyFile, TRegularFile::TKind::Secret},
    };
    for (const auto &file : files) {
        std::string why;
        // An empty path means the option was not given and is passed over.
        if (!file.File.empty() && !TRegularFile::Open(file.File, file.Kind, why))
            return TFileProblem{file.Key, why};
    }
    return std::nullopt;
}

bool CheckGateFiles(const TGateConfig &config, std::string &error)
{
    return CheckTlsFiles(config.Broker, error) && CheckBusDevices(config.Buses, error);
}
