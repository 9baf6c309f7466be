#include "machine/vpnd/PortHolder.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace vpnd {

namespace {

std::string userName(unsigned uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(4096);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        return found->pw_name;
    }
    return std::to_string(uid);
}

std::string commandName(const std::filesystem::path& process) {
    std::ifstream file(process / "comm");
    std::string name;
    std::getline(file, name);
    return name;
}

bool holdsSocket(const std::filesystem::path& process, const std::string& link) {
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator(process / "fd", error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        std::error_code closed;  // a descriptor closed meanwhile
        if (std::filesystem::read_symlink(entry->path(), closed) == link) return true;
    }
    return false;
}

// The processes that hold the socket, by the link /proc/PID/fd shows for it.
std::vector<std::string> holdersOf(const PortSocket& socket) {
    const std::string link = "socket:[" + std::to_string(socket.inode) + "]";
    const std::string user = " of user " + userName(socket.uid);
    std::vector<std::string> holders;
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator("/proc", error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string pid = entry->path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (holdsSocket(entry->path(), link)) {
            holders.push_back(commandName(entry->path()) + " (pid " + pid + ")" + user);
        }
    }
    if (holders.empty()) holders.push_back("a socket" + user);
    return holders;
}

}  // namespace

std::string portHolders(Transport transport, int port) {
    std::string words;
    for (const PortSocket& socket : socketsTaking(transport, port)) {
        for (const std::string& holder : holdersOf(socket)) {
            if (words.find(holder) != std::string::npos) continue;  // one socket per family
            words += (words.empty() ? "" : ", ") + holder;
        }
    }
    return words;
}

}  // namespace vpnd
