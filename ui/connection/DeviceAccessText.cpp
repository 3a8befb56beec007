/*
 * Turns the result of a device access check into Czech advice, long for a message and short for a
 * table column. Both functions prefer joining the group when that grants access, and otherwise
 * refer to the administrator with the owner and mode from OwnerAndMode.
 */
#include "ui/connection/DeviceAccessText.h"

#include <QCoreApplication>

namespace {

QString Text(const std::string &text)
{
    return QString::fromStdString(text);
}

// "root:root 0600"
QString OwnerAndMode(const TDeviceAccess &access)
{
    // Passing the texts in one arg call fills all places in a single pass, so a percent sign in a
    // name is not taken for a placeholder.
    return QStringLiteral("%1:%2 %3")
        .arg(Text(access.Owner), Text(access.Group), Text(PermissionText(access.Mode)));
}

} // namespace

QString PermissionHint(const QString &device, const TDeviceAccess &access)
{
    // A missing device gets no sentence either, since permissions are not what stands in the way.
    if (!access.Exists || access.Permitted)
        return {};
    if (access.GroupGrantsAccess)
        return QCoreApplication::translate("DeviceAccessText",
                                           "Nemáte oprávnění otevřít %1. Uživatel musí být členem skupiny %2 "
                                           "(sudo adduser $USER %2), pak se odhlaste a znovu přihlaste.")
            .arg(device, Text(access.Group));
    // A group may have read and write access and still not be one to join; the two cases are
    // explained differently.
    const QString why =
        access.GroupMayReadAndWrite
            ? QCoreApplication::translate("DeviceAccessText", "Členství ve skupině %1 zde nelze doporučit")
                  .arg(Text(access.Group))
            : QCoreApplication::translate("DeviceAccessText",
                                          "Zařízení nedává přístup pro čtení i zápis žádné skupině");
    return QCoreApplication::translate(
               "DeviceAccessText",
               "Nemáte oprávnění otevřít %1 (vlastník a práva: %2). %3; přístup musí povolit "
               "správce systému, například pravidlem udev.")
        .arg(device, OwnerAndMode(access), why);
}

QString AccessColumnText(const TDeviceAccess &access)
{
    if (access.Permitted)
        return QCoreApplication::translate("DeviceAccessText", "ano");
    if (access.GroupGrantsAccess)
        return QCoreApplication::translate("DeviceAccessText", "ne – chybí členství ve skupině %1")
            .arg(Text(access.Group));
    return QCoreApplication::translate("DeviceAccessText", "ne – povolí správce (%1)")
        .arg(OwnerAndMode(access));
}
