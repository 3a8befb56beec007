#pragma once

#include "devices/DeviceAccess.h"

#include <QString>

// What a user who may not open a device can do, said only when it is true: join the device's
// group where that group may read and write it, otherwise ask the administrator, with the
// device's owner and mode to tell what is wrong.

// The sentence for the connection dialog and the bus search; empty when the user may open it.
QString PermissionHint(const QString &device, const TDeviceAccess &access);

// The same, short, for the device picker's column "Přístup".
QString AccessColumnText(const TDeviceAccess &access);
