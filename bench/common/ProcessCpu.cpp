/*
 * Finds a prefix's Wine server by scanning /proc and reads a process's consumed processor time
 * there. Ticks are cumulative, so a caller takes the difference of two readings and multiplies it
 * by the tick length.
 */
#include "ProcessCpu.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold blanks: count fields after its closing one.
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    // Skips the parenthesis and the blank after it, so the first field read is number 3, where the
    // loop starts counting.
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

double SecondsPerTick()
{
    return 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

pid_t WineServerOf(const std::string& prefix)
{
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return 0;
    for (dirent* entry; (entry = readdir(proc));) {
        pid_t pid = std::atoi(entry->d_name);
        // Entries of /proc that are not processes have no leading number; atoi turns them into 0.
        if (pid <= 0) continue;
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("wineserver", 0) != 0) continue;
        std::ifstream environ("/proc/" + std::to_string(pid) + "/environ");
        std::string env((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
        // Entries in environ end with a NUL. Including it keeps the prefix /tmp/a from matching a
        // server of /tmp/ab.
        if (env.find("WINEPREFIX=" + prefix + '\0') != std::string::npos) {
            closedir(proc);
            return pid;
        }
    }
    closedir(proc);
    return 0;
}
