#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// Who asks to open a device: the checks below follow the kernel's rule (owner bits, else group
// bits, else the others' bits; root may always), so a test can ask for another user.
struct TUserIdentity {
    uid_t User = 0;
    std::vector<gid_t> Groups; // primary and supplementary
};

TUserIdentity CurrentUser();

// The user may open the device for reading and writing, as a serial link needs.
bool MayReadAndWrite(const std::filesystem::path &device, const TUserIdentity &user);

// The name of the device's group (e.g. "dialout"), or its number when it has no name; empty
// when the device cannot be examined.
std::string DeviceGroupName(const std::filesystem::path &device);

// A process that has the device open.
struct TDeviceHolder {
    pid_t Process = 0;
    std::string Name; // as in <proc>/<pid>/comm
};

// The processes (visible to this one) holding the device open, by scanning their descriptors.
std::vector<TDeviceHolder> ProcessesHolding(const std::filesystem::path &device,
                                            const std::filesystem::path &proc = "/proc");
