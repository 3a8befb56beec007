#pragma once

#include "devices/DeviceAccess.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <string>

// What the user can do when the driver could not open the device, said beside the driver's own
// text: which device, and the group to join or whom to ask, or the program that holds it (by an
// open descriptor or by its lock file). Empty for a code that
// is not about opening the device, or when there is nothing to add.
QString OpenFailureHint(std::int32_t code, const std::string &device,
                        const TUserIdentity &user = CurrentUser(),
                        const std::filesystem::path &proc = "/proc");
