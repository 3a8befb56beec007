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

// Who may use the device and what would let the user in.
struct TDeviceAccess {
    bool Exists = false;
    bool Permitted = false; // as MayReadAndWrite
    std::string Owner;      // user and group names, or numbers where they have none
    std::string Group;
    mode_t Mode = 0; // the permission bits
    bool GroupMayReadAndWrite = false;
    // Joining the group would let the user read and write: the group has both rights, it is not
    // root's (whose membership gives far more than one device), and the user does not own the
    // device (the owner's bits count for the owner, not the group's).
    bool GroupGrantsAccess = false;
};

TDeviceAccess DeviceAccessOf(const std::filesystem::path &device, const TUserIdentity &user);

// The permission bits as four octal digits, as chmod and udev's MODE take them ("0660").
std::string PermissionText(mode_t mode);

// A process that has the device open.
struct TDeviceHolder {
    pid_t Process = 0;
    std::string Name; // as in <proc>/<pid>/comm
};

// The processes (visible to this one) holding the device open, by scanning their descriptors.
std::vector<TDeviceHolder> ProcessesHolding(const std::filesystem::path &device,
                                            const std::filesystem::path &proc = "/proc");

// The name of a process as in <proc>/<pid>/comm; empty when it is not visible.
std::string ProcessName(pid_t process, const std::filesystem::path &proc = "/proc");
