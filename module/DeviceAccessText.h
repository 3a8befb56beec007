#pragma once

#include "devices/DeviceAccess.h"

#include <string>

// What a user who may not open a device can do, said only when it is true: join the device's
// group where that group may read and write it, otherwise ask the administrator, with the
// device's owner and mode to tell what is wrong. The same words in the windows and in kvctl.

// The sentence for the connection dialog, the bus search and kvctl; empty when the user may open it.
std::string PermissionHint(const std::string &device, const TDeviceAccess &access);

// The same, short, for the device picker's column "Přístup".
std::string AccessColumnText(const TDeviceAccess &access);
