// What a run leaves behind in this process: zombie children and open descriptors.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace exec {

// The ids of this process's children that have exited and were never waited for.
inline std::vector<pid_t> zombieChildren() {
    std::vector<pid_t> zombies;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;  // the process left meanwhile
        // "pid (comm) state ppid ...": the command name may hold blanks and parentheses.
        const auto afterName = line.rfind(')');
        if (afterName == std::string::npos) continue;
        char state = 0;
        pid_t parent = 0;
        std::istringstream(line.substr(afterName + 1)) >> state >> parent;
        if (state == 'Z' && parent == ::getpid()) zombies.push_back(std::stoi(name));
    }
    return zombies;
}

inline std::size_t openDescriptorCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

}  // namespace exec
