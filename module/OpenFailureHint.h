#pragma once

#include "devices/DeviceAccess.h"

#include <cstdint>
#include <filesystem>
#include <string>

// What the user can do when the driver could not open the device, said beside the driver's own
// text, in the windows and in kvctl alike: which device, and the group to join or whom to ask,
// or the program that holds it (by an open descriptor or by its lock file). Empty for a code that
// is not about opening the device, or when there is nothing to add.
// For a missing device, chooseAnother says how the program that asks lets the user choose
// another one: ChooseWithPickerText in the windows, ChooseInMapFileText in kvctl.
std::string OpenFailureHint(std::int32_t code, const std::string &device, const std::string &chooseAnother,
                            const TUserIdentity &user = CurrentUser(),
                            const std::filesystem::path &proc = "/proc");

// The windows' way to another device: the connection dialog's button "Zařízení…".
std::string ChooseWithPickerText();
// kvctl's: the line of the mapping file, by its key ("COM1"), and the file.
std::string ChooseInMapFileText(const std::string &key, const std::filesystem::path &mapFile);
