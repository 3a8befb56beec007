#include "module/OpenFailureHint.h"

#include "devices/PortLockFile.h"
#include "module/DeviceAccessText.h"
#include "platform/Translate.h"

#include <algorithm>
#include <unistd.h>

namespace {

// The drivers' codes for a device that is missing, cannot be opened, or is held (docs/protocol.md).
constexpr std::int32_t DeviceNotFound = 1;
constexpr std::int32_t DeviceNotOpenable = 2;
constexpr std::int32_t DeviceBusy = 3;

std::string HolderText(const TDeviceHolder &holder, const TPortLockHolder &lock)
{
    const std::string lockText =
        lock.Process == holder.Process
            ? FillArguments(Translate("OpenFailureHint", ", zámek %1"), {lock.File.string()})
            : std::string();
    if (holder.Process == ::getpid())
        return FillArguments(Translate("OpenFailureHint", "tento program (jiné spojení%1)"), {lockText});
    return holder.Name + " (PID " + std::to_string(holder.Process) + lockText + ")";
}

std::string BusyHint(const std::string &device, const std::filesystem::path &proc)
{
    auto holders = ProcessesHolding(device, proc);
    // A program such as minicom may hold the port by its lock file alone.
    const TPortLockHolder lock = PortLockHolder(device);
    if (lock.Held && lock.Process != 0 && std::ranges::none_of(holders, [&](const TDeviceHolder &holder) {
            return holder.Process == lock.Process;
        }))
        holders.push_back({lock.Process, ProcessName(lock.Process, proc)});
    if (!holders.empty()) {
        std::string names;
        for (const TDeviceHolder &holder : holders)
            names += (names.empty() ? "" : ", ") + HolderText(holder, lock);
        return FillArguments(Translate("OpenFailureHint", "Zařízení %1 má otevřené: %2."), {device, names});
    }
    if (lock.Held)
        return FillArguments(
            Translate("OpenFailureHint",
                      "Zařízení %1 je zamčeno souborem %2, který neuvádí žádný běžící program; "
                      "nepoužívá-li zařízení nikdo, smažte jej."),
            {device, lock.File.string()});
    return FillArguments(Translate("OpenFailureHint", "Zařízení %1 má otevřené jiný program; ukončete jej."),
                         {device});
}

} // namespace

std::string ChooseWithPickerText()
{
    return Translate("OpenFailureHint", "Existující zařízení nabízí tlačítko „Zařízení…“.");
}

std::string ChooseInMapFileText(const std::string &key, const std::filesystem::path &mapFile)
{
    return FillArguments(
        Translate("OpenFailureHint", "Jiné zařízení určí řádek „%1 = zařízení“ v souboru %2."),
        {key, mapFile.string()});
}

std::string OpenFailureHint(std::int32_t code, const std::string &device, const std::string &chooseAnother,
                            const TUserIdentity &user, const std::filesystem::path &proc)
{
    if (device.empty())
        return {};
    switch (code) {
    case DeviceNotFound:
        return FillArguments(Translate("OpenFailureHint", "Zařízení %1 v systému není."), {device}) +
               (chooseAnother.empty() ? "" : " " + chooseAnother);
    case DeviceNotOpenable:
        return PermissionHint(device, DeviceAccessOf(device, user));
    case DeviceBusy:
        return BusyHint(device, proc);
    default:
        return {};
    }
}
