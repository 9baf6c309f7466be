/*
 * Walks /proc and builds the list afresh on each call from the first line of every stat file it
 * can read.
 */
#include "bench/ProcessList.h"

#include <filesystem>
#include <fstream>

namespace bench {

std::vector<ListedProcess> listedProcesses() {
    std::vector<ListedProcess> listed;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // Entries without a readable stat file, such as a process that ended meanwhile, are passed
        // over.
        if (!std::getline(stat, line)) continue;
        // "pid (name) state ...": the name may itself hold blanks and parentheses.
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size()) {
            continue;
        }
        // In "42 (a) b) S 1" the last ')' is at 8, giving name "a) b" and state S at 10.
        const char state = line[close + 2];
        listed.push_back({static_cast<pid_t>(std::stol(line)),
                          line.substr(open + 1, close - open - 1), state == 'Z' || state == 'X'});
    }
    return listed;
}

}  // namespace bench
