/*
 * Explains in a sentence why a serial device could not be opened, starting from the driver's error
 * code. A missing device gets a fixed text, one that cannot be opened is checked for permissions,
 * and a busy one is traced to its holders. BusyHint merges the processes found to hold the device
 * with the one named by its lock file, and HolderText describes each.
 */
#include "ui/connection/OpenFailureHint.h"

#include "devices/PortLockFile.h"
#include "ui/connection/DeviceAccessText.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <unistd.h>

namespace {

// The drivers' codes for a device that is missing, cannot be opened, or is held (docs/protocol.md).
constexpr std::int32_t DeviceNotFound = 1;
constexpr std::int32_t DeviceNotOpenable = 2;
constexpr std::int32_t DeviceBusy = 3;

QString HolderText(const TDeviceHolder &holder, const TPortLockHolder &lock)
{
    // The lock file is mentioned only beside the process it names, so other holders in the list
    // appear without it.
    const QString lockText = lock.Process == holder.Process
                                 ? QCoreApplication::translate("OpenFailureHint", ", zámek %1")
                                       .arg(QString::fromStdString(lock.File.string()))
                                 : QString();
    // The program itself can be the holder through another connection, and is then not listed by
    // name and PID.
    if (holder.Process == ::getpid())
        return QCoreApplication::translate("OpenFailureHint", "tento program (jiné spojení%1)").arg(lockText);
    return QStringLiteral("%1 (PID %2%3)")
        .arg(QString::fromStdString(holder.Name))
        .arg(holder.Process)
        .arg(lockText);
}

QString BusyHint(const std::string &device, const std::filesystem::path &proc)
{
    const QString path = QString::fromStdString(device);
    auto holders = ProcessesHolding(device, proc);
    // A program such as minicom may hold the port by its lock file alone.
    const TPortLockHolder lock = PortLockHolder(device);
    // Process 0 means the lock names no process. One already in the list is not added again, so a
    // program that has both the device open and the lock appears once.
    if (lock.Held && lock.Process != 0 && std::ranges::none_of(holders, [&](const TDeviceHolder &holder) {
            return holder.Process == lock.Process;
        }))
        holders.push_back({lock.Process, ProcessName(lock.Process, proc)});
    if (!holders.empty()) {
        QStringList names;
        for (const TDeviceHolder &holder : holders)
            names << HolderText(holder, lock);
        return QCoreApplication::translate("OpenFailureHint", "Zařízení %1 má otevřené: %2.")
            .arg(path, names.join(QStringLiteral(", ")));
    }
    // Reached only when the lock names no process, since a named one would have been added to the
    // holders above.
    if (lock.Held)
        return QCoreApplication::translate(
                   "OpenFailureHint",
                   "Zařízení %1 je zamčeno souborem %2, který neuvádí žádný běžící program; "
                   "nepoužívá-li zařízení nikdo, smažte jej.")
            .arg(path, QString::fromStdString(lock.File.string()));
    // Neither the processes nor the lock told who holds the device, so only the driver's busy code
    // is left to report.
    return QCoreApplication::translate("OpenFailureHint",
                                       "Zařízení %1 má otevřené jiný program; ukončete jej.")
        .arg(path);
}

} // namespace

QString OpenFailureHint(std::int32_t code, const std::string &device, const TUserIdentity &user,
                        const std::filesystem::path &proc)
{
    if (device.empty())
        return {};
    switch (code) {
    case DeviceNotFound:
        return QCoreApplication::translate(
                   "OpenFailureHint",
                   "Zařízení %1 v systému není. Existující zařízení nabízí tlačítko „Zařízení…“.")
            .arg(QString::fromStdString(device));
    case DeviceNotOpenable:
        // The access is looked up now, after the failure, so the hint is empty if the user turns
        // out to be permitted or the device has gone.
        return PermissionHint(QString::fromStdString(device), DeviceAccessOf(device, user));
    case DeviceBusy:
        return BusyHint(device, proc);
    default:
        // Other codes give an empty text, which means there is no hint to show.
        return {};
    }
}
