#include "bench/ServerProcesses.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "bench/ProcessList.h"

namespace bench {

namespace {

// The network namespace of process `pid` ("self" for this one), as its inode; 0 once it ended.
ino_t networkOf(const std::string& pid) {
    struct stat status {};
    return ::stat(("/proc/" + pid + "/ns/net").c_str(), &status) == 0 ? status.st_ino : 0;
}

}  // namespace

std::vector<pid_t> serverProcessesNamed(const std::string& name) {
    const ino_t ours = networkOf("self");
    std::vector<pid_t> pids;
    for (const ListedProcess& process : listedProcesses()) {
        if (process.name == name && !process.ended &&
            networkOf(std::to_string(process.pid)) == ours) {
            pids.push_back(process.pid);
        }
    }
    return pids;
}

long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return 0;
}

long residentKilobytesOf(std::initializer_list<const char*> names) {
    long kilobytes = 0;
    for (const char* name : names) {
        for (const pid_t pid : serverProcessesNamed(name)) kilobytes += residentKilobytes(pid);
    }
    return kilobytes;
}

void endAndWait(const std::vector<pid_t>& pids, int signal,
                std::initializer_list<const char*> names) {
    for (const pid_t pid : pids) ::kill(pid, signal);
    for (int tries = 0; tries < 3000; ++tries) {
        bool left = false;
        for (const char* name : names) left = left || !serverProcessesNamed(name).empty();
        if (!left) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("the daemons do not end");
}

}  // namespace bench
