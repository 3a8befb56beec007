#include "devices/DeviceAccess.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

TUserIdentity CurrentUser()
{
    TUserIdentity identity{::geteuid(), {::getegid()}};
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        const int read = ::getgroups(count, groups.data());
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
    mode_t wanted = S_IROTH | S_IWOTH;
    if (status.st_uid == user.User)
        wanted = S_IRUSR | S_IWUSR;
    else if (std::ranges::find(user.Groups, status.st_gid) != user.Groups.end())
        wanted = S_IRGRP | S_IWGRP;
    return (status.st_mode & wanted) == wanted;
}

std::string DeviceGroupName(const std::filesystem::path &device)
{
    struct stat status {};
    if (::stat(device.c_str(), &status) != 0)
        return {};
    group entry{};
    group *found = nullptr;
    std::vector<char> buffer(4096);
    if (::getgrgid_r(status.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->gr_name;
    return std::to_string(status.st_gid);
}

std::vector<TDeviceHolder> ProcessesHolding(const std::filesystem::path &device,
                                            const std::filesystem::path &proc)
{
    std::vector<TDeviceHolder> holders;
    std::error_code error;
    const auto target = std::filesystem::canonical(device, error);
    if (error)
        return holders;
    for (std::filesystem::directory_iterator process(proc, error), end; !error && process != end;
         process.increment(error)) {
        const std::string name = process->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code fdError;
        for (std::filesystem::directory_iterator fd(process->path() / "fd", fdError), fdEnd;
             !fdError && fd != fdEnd; fd.increment(fdError)) {
            std::error_code linkError;
            if (std::filesystem::read_symlink(fd->path(), linkError) != target)
                continue;
            std::string command;
            std::getline(std::ifstream(process->path() / "comm"), command);
            holders.push_back({static_cast<pid_t>(std::atoi(name.c_str())), command});
            break;
        }
    }
    return holders;
}
