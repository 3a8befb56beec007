#include "ui/connection/OpenFailureHint.h"

#include <QStringList>

#include <unistd.h>

namespace {

// The drivers' codes for a device that is missing, cannot be opened, or is held (docs/protocol.md).
constexpr std::int32_t DeviceNotFound = 1;
constexpr std::int32_t DeviceNotOpenable = 2;
constexpr std::int32_t DeviceBusy = 3;

QString HoldersText(const std::vector<TDeviceHolder> &holders)
{
    QStringList names;
    for (const TDeviceHolder &holder : holders) {
        if (holder.Process == ::getpid())
            names << QStringLiteral("tento program (jiné spojení)");
        else
            names
                << QStringLiteral("%1 (PID %2)").arg(QString::fromStdString(holder.Name)).arg(holder.Process);
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

QString OpenFailureHint(std::int32_t code, const std::string &device, const TUserIdentity &user,
                        const std::filesystem::path &proc)
{
    if (device.empty())
        return {};
    const QString path = QString::fromStdString(device);
    switch (code) {
    case DeviceNotFound:
        return QStringLiteral("Zařízení %1 v systému není. Existující zařízení nabízí tlačítko „Zařízení…“.")
            .arg(path);
    case DeviceNotOpenable: {
        if (MayReadAndWrite(device, user))
            return {};
        const QString group = QString::fromStdString(DeviceGroupName(device));
        return QStringLiteral("Nemáte oprávnění otevřít %1. Uživatel musí být členem skupiny %2 "
                              "(sudo adduser $USER %2), pak se odhlaste a znovu přihlaste.")
            .arg(path, group);
    }
    case DeviceBusy: {
        const auto holders = ProcessesHolding(device, proc);
        if (holders.empty())
            return QStringLiteral("Zařízení %1 má otevřené jiný program; ukončete jej.").arg(path);
        return QStringLiteral("Zařízení %1 má otevřené: %2.").arg(path, HoldersText(holders));
    }
    default:
        return {};
    }
}
