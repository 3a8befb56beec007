#include "module/DeviceAccessText.h"

#include "platform/Translate.h"

namespace {

// "root:root 0600"
std::string OwnerAndMode(const TDeviceAccess &access)
{
    return access.Owner + ":" + access.Group + " " + PermissionText(access.Mode);
}

} // namespace

std::string PermissionHint(const std::string &device, const TDeviceAccess &access)
{
    if (!access.Exists || access.Permitted)
        return {};
    if (access.GroupGrantsAccess)
        return FillArguments(Translate("DeviceAccessText",
                                       "Nemáte oprávnění otevřít %1. Uživatel musí být členem skupiny %2 "
                                       "(sudo adduser $USER %2), pak se odhlaste a znovu přihlaste."),
                             {device, access.Group});
    const std::string why =
        access.GroupMayReadAndWrite
            ? FillArguments(Translate("DeviceAccessText", "Členství ve skupině %1 zde nelze doporučit"),
                            {access.Group})
            : Translate("DeviceAccessText", "Zařízení nedává přístup pro čtení i zápis žádné skupině");
    return FillArguments(
        Translate("DeviceAccessText",
                  "Nemáte oprávnění otevřít %1 (vlastník a práva: %2). %3; přístup musí povolit "
                  "správce systému, například pravidlem udev."),
        {device, OwnerAndMode(access), why});
}

std::string AccessColumnText(const TDeviceAccess &access)
{
    if (access.Permitted)
        return Translate("DeviceAccessText", "ano");
    if (access.GroupGrantsAccess)
        return FillArguments(Translate("DeviceAccessText", "ne – chybí členství ve skupině %1"),
                             {access.Group});
    return FillArguments(Translate("DeviceAccessText", "ne – povolí správce (%1)"), {OwnerAndMode(access)});
}
