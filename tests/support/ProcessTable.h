#pragma once

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <vector>

// One process as /proc/<pid>/stat shows it.
struct TProcessEntry {
    pid_t Pid = 0;
    pid_t Parent = 0;
    char State = '?';
    long CpuTicks = 0; // user and system, in clock ticks
};

// Every process of the machine at the moment.
inline std::vector<TProcessEntry> ProcessTable()
{
    std::vector<TProcessEntry> table;
    DIR *proc = ::opendir("/proc");
    while (dirent *entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat("/proc/" + name + "/stat");
        std::string line;
        std::getline(stat, line);
        // The command name may hold blanks and parentheses: the fields start after the last ')'.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(line.substr(close + 2));
        TProcessEntry process;
        process.Pid = static_cast<pid_t>(std::stol(name));
        long skip = 0, user = 0, system = 0;
        fields >> process.State >> process.Parent;
        for (int i = 0; i < 9; ++i)
            fields >> skip;
        fields >> user >> system;
        process.CpuTicks = user + system;
        table.push_back(process);
    }
    ::closedir(proc);
    return table;
}
