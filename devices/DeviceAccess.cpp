/*
 * Works out who may use a device file and which processes have it open. Permissions are computed
 * from the file's mode and a given identity instead of by opening the device, so the answer can be
 * had for any user without disturbing the link. Holders are found by comparing the descriptor
 * links under the proc folder with the device's real path. Failures give an empty or negative
 * answer, not an exception, where an error code is taken.
 */
#include "devices/DeviceAccess.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

TUserIdentity CurrentUser()
{
    TUserIdentity identity{::geteuid(), {::getegid()}};
    // With size 0 the call only returns the number of supplementary groups, which sizes the buffer
    // for the second call.
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        const int read = ::getgroups(count, groups.data());
        // The second call returns -1 on failure, for instance when the list has grown meanwhile;
        // the user then has the primary group alone.
        groups.resize(static_cast<std::size_t>(std::max(read, 0)));
        identity.Groups.insert(identity.Groups.end(), groups.begin(), groups.end());
    }
    return identity;
}

bool MayReadAndWrite(const std::filesystem::path &device, const TUserIdentity &user)
{
    struct stat status {};
    if (::stat(device.c_str(), &status) != 0)
        return false;
    if (user.User == 0)
        return true;
    // Exactly one class of bits applies. For a 0660 device a member of its group needs 0060 and
    // passes, a stranger needs 0006 and fails. An owner is judged by the owner bits even if the
    // group bits would grant more.
    mode_t wanted = S_IROTH | S_IWOTH;
    if (status.st_uid == user.User)
        wanted = S_IRUSR | S_IWUSR;
    else if (std::ranges::find(user.Groups, status.st_gid) != user.Groups.end())
        wanted = S_IRGRP | S_IWGRP;
    return (status.st_mode & wanted) == wanted;
}

namespace {

std::string GroupName(gid_t id)
{
    group entry{};
    group *found = nullptr;
    std::vector<char> buffer(4096);
    // Success with a null result means that no such group exists. The name lies in the local
    // buffer, so it must be copied into the returned string. Any failure falls back to the number.
    if (::getgrgid_r(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->gr_name;
    return std::to_string(id);
}

std::string UserName(uid_t id)
{
    passwd entry{};
    passwd *found = nullptr;
    std::vector<char> buffer(4096);
    if (::getpwuid_r(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    return std::to_string(id);
}

} // namespace

std::string DeviceGroupName(const std::filesystem::path &device)
{
    struct stat status {};
    if (::stat(device.c_str(), &status) != 0)
        return {};
    return GroupName(status.st_gid);
}

TDeviceAccess DeviceAccessOf(const std::filesystem::path &device, const TUserIdentity &user)
{
    struct stat status {};
    // The default record says that the device does not exist and is not permitted.
    if (::stat(device.c_str(), &status) != 0)
        return {};
    constexpr mode_t GroupReadWrite = S_IRGRP | S_IWGRP;
    TDeviceAccess access;
    access.Exists = true;
    access.Permitted = MayReadAndWrite(device, user);
    access.Owner = UserName(status.st_uid);
    access.Group = GroupName(status.st_gid);
    // Drops the file type bits, which st_mode holds above the permissions.
    access.Mode = status.st_mode & 07777;
    access.GroupMayReadAndWrite = (status.st_mode & GroupReadWrite) == GroupReadWrite;
    access.GroupGrantsAccess =
        access.GroupMayReadAndWrite && status.st_gid != 0 && status.st_uid != user.User;
    return access;
}

std::string PermissionText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::vector<TDeviceHolder> ProcessesHolding(const std::filesystem::path &device,
                                            const std::filesystem::path &proc)
{
    std::vector<TDeviceHolder> holders;
    std::error_code error;
    // Descriptor links name the real file, so a symbolic link to the device has to be resolved
    // first or nothing would match.
    const auto target = std::filesystem::canonical(device, error);
    if (error)
        return holders;
    for (std::filesystem::directory_iterator process(proc, error), end; !error && process != end;
         process.increment(error)) {
        const std::string name = process->path().filename().string();
        // Only folders named by digits alone are processes; this also lets atoi below take the
        // whole name.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // Kept apart from the outer error: a process whose descriptors may not be listed, or which
        // has just ended, is passed over and the scan goes on.
        std::error_code fdError;
        for (std::filesystem::directory_iterator fd(process->path() / "fd", fdError), fdEnd;
             !fdError && fd != fdEnd; fd.increment(fdError)) {
            std::error_code linkError;
            if (std::filesystem::read_symlink(fd->path(), linkError) != target)
                continue;
            const auto pid = static_cast<pid_t>(std::atoi(name.c_str()));
            holders.push_back({pid, ProcessName(pid, proc)});
            // One match is enough, so a process with several descriptors on the device is listed
            // once.
            break;
        }
    }
    return holders;
}

std::string ProcessName(pid_t process, const std::filesystem::path &proc)
{
    std::string command;
    // If the file cannot be opened nothing is read and the name stays empty; otherwise getline
    // drops the line's newline.
    std::getline(std::ifstream(proc / std::to_string(process) / "comm"), command);
    return command;
}
